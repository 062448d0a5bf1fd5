/*
 * Connects the history combo to a HistoryList and to the DocumentController. Each combo item
 * carries its entry number as item data, with 0 for the title item. After every load or add,
 * showItemTexts relabels all items from HistoryList::itemTexts and sets the full entry as the
 * tooltip. Files already open at construction and every later fileRead go through addHistory.
 * Choosing an item opens its entry, a right-button release over the combo pops up the menu, and
 * three named browser-page buttons call quickOpen.
 */
#include "documents/qt/history_controller.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "common/file_io.h"
#include "common/file_lock.h"
#include "common/path_resolve.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "common/server_root.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/open_and_show.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
const QString kTitleItem = QStringLiteral("历史打开记录");
}  // namespace

// Parented to the combo, so it is destroyed with it.
HistoryController::HistoryController(QComboBox& combo, QMenu& menu, QWidget& browserPage,
                                     DocumentController& documents, EditorControl& editor, Settings settings,
                                     std::function<std::string()> sharedWritesLock,
                                     const ServerRootFolder& root)
    : QObject(&combo),
      combo_(&combo),
      menu_(menu),
      documents_(documents),
      editor_(editor),
      settings_(std::move(settings)),
      sharedWritesLock_(std::move(sharedWritesLock)),
      root_(root) {
    loadHistory();
    // Files named on the command line were read before the list was made.
    for (int i = 1; i <= documents.count(); ++i) {
        const std::string path = documents.path(i);
        if (!path.empty() && fileExists(path)) addHistory(q(path));
    }
    connect(combo_, qOverload<int>(&QComboBox::activated), this, &HistoryController::openHistoryItem);
    connect(&documents, &DocumentController::fileRead, this, &HistoryController::addHistory);
    combo_->installEventFilter(this);
    // The clear action is found by object name; if it is absent, clearing is simply not wired.
    if (auto* clear = menu.findChild<QAction*>(QStringLiteral("清除全部记录")))
        connect(clear, &QAction::triggered, this, &HistoryController::clearHistory);

    struct Button {
        const char* formName;
        QuickOpen which;
    };
    // Each button is found by object name and a missing one is skipped; the lambda copies b, so
    // the loop variable need not outlive it.
    for (Button b : {Button{"按钮15", QuickOpen::NpcList}, Button{"按钮16", QuickOpen::FunctionScript},
                     Button{"按钮17", QuickOpen::LoginScript}})
        if (auto* button = browserPage.findChild<QPushButton*>(QString::fromUtf8(b.formName)))
            connect(button, &QPushButton::clicked, this, [this, b] { quickOpen(b.which); });
}

void HistoryController::resetCombo() {
    combo_->clear();
    // The title item carries 0, which openHistoryItem ignores.
    combo_->addItem(kTitleItem, 0);
    combo_->setCurrentIndex(0);
}

void HistoryController::loadHistory() {
    HistoryList& history = history_;
    history.loadHistory(settings_);
    resetCombo();
    // Placeholders carry entry numbers 1..size; showItemTexts fills in their texts next.
    for (int i = 1; i <= history.size(); ++i) combo_->addItem(QString(), i);
    showItemTexts();
}

void HistoryController::showItemTexts() {
    const std::vector<std::string> texts = HistoryList::itemTexts(history_.entries());
    // Item data, not position, picks the text; data outside 1..texts.size() leaves the item
    // unchanged.
    for (int item = 1; item < combo_->count(); ++item) {
        const int entry = combo_->itemData(item).toInt();
        if (entry >= 1 && entry <= static_cast<int>(texts.size())) {
            // Texts are 0-based and entries 1-based, so entry 3 shows texts[2].
            combo_->setItemText(item, q(texts[static_cast<size_t>(entry - 1)]));
            combo_->setItemData(item, q(history_.at(entry)), Qt::ToolTipRole);
        }
    }
}

void HistoryController::addHistory(const QString& path) {
    HistoryList& history = history_;
    const std::string p = path.toStdString();
    // An exact string match skips the add before any lock is taken.
    if (history.contains(p)) return;
    // Another editor on the same folder ("sfdg" = 2) may add an entry at the same moment.
    FileLock shared(sharedWritesLock_ ? sharedWritesLock_() : std::string());
    history.addHistory(settings_, p);
    combo_->addItem(QString(), history.size());
    // A new name may clash with one listed before: both then show their folders.
    showItemTexts();
}

void HistoryController::openHistoryItem(int comboIndex) {
    const int v = combo_->itemData(comboIndex).toInt();
    // The title item, or data that is not a number, reads as 0 and does nothing.
    if (v <= 0) return;
    const std::string entry = history_.at(v);
    const std::string resolved = resolvePath(entry);
    // A file open in another tab is shown there, not opened a second time.
    if (documents_.showIfOpenElsewhere(resolved)) return;
    // Asked before the existence check: if the user cancels, nothing else happens.
    if (!documents_.confirmSaveIfModified()) return;
    // An existing directory is rejected just like a missing file.
    if (!fileExists(resolved) || isDirectory(resolved)) {
        info(QStringLiteral("“") + q(entry) + QStringLiteral("”不存在！"));
        return;
    }
    // The entry stays as stored and "csml" as it was: choosing from the list changes neither.
    if (!documents_.loadFileIntoCurrent(entry, false)) return;
    editor_.setFocus();
    // After a successful load, the caret goes to the start of the text.
    editor_.setSel(0, 0);
}

void HistoryController::clearHistory() {
    history_.clearHistory(settings_);
    // Only the title item remains afterwards.
    resetCombo();
}

void HistoryController::quickOpen(QuickOpen which) {
    const std::string& root = root_.path();
    const std::string path = quickOpenPath(root, which);
    // A path outside the server tree is reported and never opened.
    if (!staysInsideRoot(root, path)) {
        info(q(outsideRootMessage(path)));
        return;
    }
    openIntoAndShow(documents_, path);
}

bool HistoryController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        menu_.popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ms
