/*
 * Ties the editor, the segment list, its search box and the scroll timer into one script view.
 * Each editor UI update, and each timer tick after the first visible line moved, runs
 * refreshIndex. That pass reads the window of lines around the view, plans label updates into the
 * shared segment index and the list, and colours the same range through the styler. When the
 * current document changes, its index is parked in otherSegments_ under its id and the next
 * document's index is moved in, so segments_ always holds the labels of the shown document.
 */
#include "script/qt/script_view_controller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/line_lock.h"
#include "script/qt/segment_list.h"
#include "script/qt/window_styler.h"
#include "script/refresh_pass.h"

namespace ms {

ScriptViewController::ScriptViewController(EditorControl& editor, DocumentController& documents,
                                           QListWidget& list, QLineEdit& searchBox, QPushButton& searchButton,
                                           QCheckBox& previewBox, QTimer& timer, LineLock& lineLock,
                                           const CommandSet& commands)
    : QObject(&editor),
      editor_(&editor),
      list_(&list),
      searchBox_(&searchBox),
      previewBox_(&previewBox),
      timer_(&timer),
      styler_(new WindowStyler(&editor, this)),
      lineLock_(lineLock),
      commands_(commands) {
    setObjectName(QStringLiteral("scriptView"));
    connect(editor_, &EditorControl::uiUpdated, this, &ScriptViewController::refreshIndex);
    // The timer is started only when it is not already running, so an interval set elsewhere is
    // kept.
    if (timer_) {
        connect(timer_, &QTimer::timeout, this, &ScriptViewController::onTick);
        if (!timer_->isActive()) timer_->start(400);
    }
    if (list_) {
        // A row chosen by the user (click or arrow keys) navigates; a row chosen by the search
        // only selects. Clicking the selected row again navigates again.
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            // selectingFromCode_ is set only while search moves the selection, so search selects
            // without navigating; row is -1 when the list has no current row.
            if (!selectingFromCode_ && row >= 0) goToEntry(row);
        });
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // currentRowChanged does not fire when the already selected row is clicked, so this
            // handler covers that case.
            if (list_->row(item) == list_->currentRow()) goToEntry(list_->row(item));
        });
        connect(list_, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { lockToEntry(list_->row(item)); });
    }
    connect(&searchButton, &QPushButton::clicked, this, &ScriptViewController::search);
    if (searchBox_) {
        connect(searchBox_, &QLineEdit::returnPressed, this, &ScriptViewController::search);
        searchBox_->installEventFilter(this);
    }
    // Each document keeps its own segment list; the shared index holds the current one's.
    {
        shownDocument_ = documents.documents().at(documents.current()).id;
        connect(&documents, &DocumentController::currentChanged, this, [this, &documents](int current) {
            const int id = documents.documents().at(current).id;
            if (id == shownDocument_) return;
            SegmentIndex& shared = segments_;
            // An id of 0 means no document is shown (the shown one was closed), so there is no
            // index to park.
            if (shownDocument_ != 0) otherSegments_[shownDocument_] = std::move(shared);
            auto kept = otherSegments_.find(id);
            // A document seen for the first time starts with an empty index, which later refresh
            // passes fill.
            shared = kept == otherSegments_.end() ? SegmentIndex{} : std::move(kept->second);
            if (kept != otherSegments_.end()) otherSegments_.erase(kept);
            shownDocument_ = id;
            refillList();
        });
        connect(&documents, &DocumentController::documentClosed, this, [this](int id) {
            otherSegments_.erase(id);
            if (id != shownDocument_) return;
            segments_ = SegmentIndex{};
            // Resetting the id keeps the next switch from parking an index under the closed
            // document's id.
            shownDocument_ = 0;
        });
        connect(&documents, &DocumentController::fileOpened, this, [this] {
            // A file opened into the current document makes its old labels meaningless, so the
            // index is emptied and the list cleared.
            segments_ = SegmentIndex{};
            refillList();
        });
    }
    refillList();
}

void ScriptViewController::refreshIndex() {
    if (refreshing_ || !editor_) return;
    refreshing_ = true;
    // Syncing on every pass means a changed command table takes effect at the next UI update.
    words_.syncWith(commands_.table());
    const RefreshWindow w =
        refreshWindow(editor_->firstVisibleLine(), editor_->linesOnScreen(), editor_->lineCount());
    const long start = editor_->positionFromLine(w.firstLine);
    const long end = editor_->lineEndPosition(w.lastLine);
    const std::string text = editor_->textRange(start, end);
    // The whole window is read as one text range; the cache splits it into lines starting at
    // firstLine.
    const std::vector<WindowLine>& lines = lineCache_.update(w.firstLine, text);
    // The plan is derived from the window's lines and the current index, and its label updates go
    // into both the index and the list.
    const RefreshPlan plan = planRefresh(lines, w.firstLine, words_, segments_);
    applyLabelUpdates(list_, segments_, plan.labelUpdates);
    styler_->apply(start, end, text, plan.commandWords, plan.dialogBlocks);
    refreshing_ = false;
}

void ScriptViewController::refillList() { fillSegmentList(list_, segments_); }

void ScriptViewController::onTick() {
    const int first = editor_->firstVisibleLine();
    // A tick while the view has not scrolled does nothing.
    if (first == lastTickFirstLine_) return;
    refreshIndex();
    lastTickFirstLine_ = first;
    const int width = lineNumberMarginWidth(first);
    // A negative width leaves the margin as it is.
    if (width >= 0) editor_->setMarginWidthN(0, width);
}

void ScriptViewController::goToEntry(int row) {
    QListWidgetItem* item = list_->item(row);
    if (!item) return;
    const int n = itemLine(item);
    const int count = editor_->lineCount();
    // A stored line beyond the document, for example after lines were deleted, is ignored.
    if (n < 0 || n >= count) return;
    GbkText line = trimLeftBlanks(toGbk(editor_->lineText(n)));
    // Drop the line end (none on the last line), then the blanks before it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line = trimRightBlanks(line);
    // An entry whose label was edited or deleted since a pass saw it leads nowhere.
    if (line != toGbk(item->text().toStdString())) return;
    editor_->lineScroll(0, -count);
    editor_->lineScroll(0, n);
    const long end = editor_->lineEndPosition(n);
    // An empty selection at the line's end places the caret after the label.
    editor_->setSel(end, end);
}

void ScriptViewController::lockToEntry(int row) {
    QListWidgetItem* item = list_->item(row);
    // Locking happens only while the preview box exists and is ticked.
    if (!item || !previewBox_ || !previewBox_->isChecked()) return;
    lineLock_.lock(itemLine(item));
}

void ScriptViewController::search() {
    if (!searchBox_ || !list_) return;
    const std::string text = searchBox_->text().toStdString();
    if (text.empty()) {
        info(QStringLiteral("欲查找的内容不能为空"));
        return;
    }
    const int row = segments_.findContaining(toGbk(text));
    // A negative row means no entry matched; rows past the list's length are ignored as well.
    if (row < 0 || row >= list_->count()) return;
    // Only selects: the editor moves when the user picks the entry.
    selectingFromCode_ = true;
    list_->setCurrentRow(row);
    selectingFromCode_ = false;
}

bool ScriptViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchBox_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The find boxes' rule: a partial selection grows to the whole text, a click clears it.
        QTimer::singleShot(0, searchBox_, [box = searchBox_] {
            if (box->hasSelectedText()) box->selectAll();
            else box->deselect();
        });
    }
    // The event is always passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

}  // namespace ms
