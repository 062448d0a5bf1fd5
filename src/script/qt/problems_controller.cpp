/*
 * Presents the analysis's diagnostics in three ways: rows on a 问题 page of the bottom panel that
 * jump to the problem, squiggle indicators in the editor, and hover tooltips that fall back to a
 * command's help. Squiggles are drawn lazily per segment. unpainted_ holds one flag per model
 * segment; flags are set when the analysis reports segments checked, reset or edited. paintVisible
 * clears the flags of segments near the visible rows and calls markSegments, which applies only
 * the indicator spans that differ. F8 and Shift+F8 step through the problems in list order.
 */
#include "script/qt/problems_controller.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "commands/command_table.h"
#include "common/qt/tab_panel.h"
#include "common/text_codec.h"
#include "editing/command_help.h"
#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"
#include "editing/span_changes.h"
#include "script/qt/script_analysis.h"

namespace ms {

namespace {

using Base = QsciScintillaBase;

// Item data roles carry a row's 0-based line and column; the overflow row has neither, which the
// activation handler checks.
constexpr int kLineRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole + 1;

QString severityText(Severity s) {
    switch (s) {
    case Severity::Error:
        return QStringLiteral("错误");
    case Severity::Warning:
        return QStringLiteral("警告");
    case Severity::Note:
        return QStringLiteral("提示");
    }
    return {};
}

// Scintilla colours are 0xBBGGRR; for example, bgr(230, 140, 0) gives 0x008CE6.
long bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

ProblemsController::ProblemsController(ScriptAnalysis& analysis, EditorControl* editor, TabPanel* bottomPanel,
                                       const CommandTable* table, QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor),
      panel_(bottomPanel),
      table_(table) {
    setObjectName(QStringLiteral("problems"));
    if (panel_) {
        QWidget* page = panel_->addPage(QStringLiteral("问题"));
        page_ = panel_->indexOf(page);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        list_ = new QListWidget(page);
        list_->setObjectName(QStringLiteral("问题列表"));
        column->addWidget(list_);
        connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (item->data(kLineRole).isValid())
                goTo(item->data(kLineRole).toInt(), item->data(kColumnRole).toInt());
        });
        // A single click also activates a row, so one click jumps to its problem.
        connect(list_, &QListWidget::itemClicked, list_, &QListWidget::itemActivated);
        // The filter watches for the list being shown, so a list left stale while hidden is
        // rebuilt.
        list_->installEventFilter(this);
    }
    if (editor_) {
        // There are three consecutive indicators from sci::kErrorIndicator, one per severity
        // value, each drawn under the text.
        const struct {
            int style;
            long colour;
        } looks[] = {{Base::INDIC_SQUIGGLE, bgr(230, 0, 0)},
                     {Base::INDIC_SQUIGGLE, bgr(230, 140, 0)},
                     {Base::INDIC_DOTS, bgr(110, 110, 110)}};
        for (int i = 0; i < 3; ++i) {
            editor_->send(Base::SCI_INDICSETSTYLE, sci::kErrorIndicator + i, looks[i].style);
            editor_->send(Base::SCI_INDICSETFORE, sci::kErrorIndicator + i, looks[i].colour);
            editor_->send(Base::SCI_INDICSETUNDER, sci::kErrorIndicator + i, 1);
        }
        // Hovering still for 500 ms raises SCN_DWELLSTART, which shows the tooltip; moving away
        // hides it.
        editor_->send(Base::SCI_SETMOUSEDWELLTIME, 500);
        connect(editor_, &Base::SCN_DWELLSTART, this, &ProblemsController::showHover);
        connect(editor_, &Base::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
        editor_->addKeyHandler([this](QKeyEvent* e) {
            // Only F8 with nothing but Shift or the keypad modifier is taken; Shift steps
            // backward.
            if (e->key() != Qt::Key_F8 || (e->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier))
                return false;
            step(e->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        });
    }
    // Squiggles are drawn only where the editor shows the script: a segment whose problems
    // changed off screen waits until it is scrolled into view. Drawing the whole of a large
    // script after a load would cost more than its model did.
    connect(&analysis_, &ScriptAnalysis::segmentsChecked, this, [this](int first, int count) {
        markUnpainted(first, count);
        paintVisible();
    });
    connect(&analysis_, &ScriptAnalysis::modelReset, this, [this] {
        if (editor_) {
            // Every squiggle is cleared with indicator-change notifications masked, the same cost
            // markSegments avoids; then every segment of the new model is flagged as unpainted.
            const long mask = editor_->send(Base::SCI_GETMODEVENTMASK);
            editor_->send(Base::SCI_SETMODEVENTMASK,
                          static_cast<unsigned long>(mask & ~Base::SC_MOD_CHANGEINDICATOR));
            for (int i = 0; i < 3; ++i) {
                editor_->send(Base::SCI_SETINDICATORCURRENT, sci::kErrorIndicator + i);
                editor_->send(Base::SCI_INDICATORCLEARRANGE, 0, editor_->length());
            }
            editor_->send(Base::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
        }
        const ScriptModel* model = analysis_.model();
        unpainted_.assign(model ? static_cast<size_t>(model->segmentCount()) : 0, 1);
        paintVisible();
    });
    // An edit re-split segments [first, first + count): the flags of later segments move with them.
    connect(&analysis_, &ScriptAnalysis::segmentsEdited, this, [this](int first, int count) {
        const ScriptModel* model = analysis_.model();
        if (!model) return;
        // oldCount is how many segments the edited range spanned before: the range now spans
        // count, and the total changed by now − before. Example: 10 before, 12 now, first 3, count
        // 4 gives oldCount 2, so two flags are inserted at index 5 and flags 3 to 6 are set.
        const long now = model->segmentCount();
        const long before = static_cast<long>(unpainted_.size());
        const long oldCount = count - (now - before);
        // Numbers that do not fit the old vector mean the flags no longer line up with the
        // segments.
        if (first < 0 || count < 0 || oldCount < 0 || first + oldCount > before) {
            unpainted_.assign(static_cast<size_t>(now), 1);  // lost track: draw afresh as shown
            return;
        }
        const auto at = unpainted_.begin() + first;
        // When the range shrank, the surplus flags are removed so that later flags stay with their
        // segments.
        if (oldCount > count) unpainted_.erase(at + count, at + oldCount);
        else unpainted_.insert(at + oldCount, static_cast<size_t>(count - oldCount), 1);
        markUnpainted(first, count);
    });
    // uiUpdated fires on scrolling too, so segments that come into view get drawn.
    if (editor_) connect(editor_, &EditorControl::uiUpdated, this, &ProblemsController::paintVisible);
    connect(&analysis_, &ScriptAnalysis::problemsChanged, this, &ProblemsController::fillList);
    fillList();
}

long ProblemsController::positionOf(int line, int column) const {
    // The column counts characters. A result at or before the line start (including the 0 that
    // Scintilla gives past the document), or past the line's end, clamps to the line's end, so a
    // stale column cannot land on the next line.
    const long start = editor_->positionFromLine(line);
    const long end = editor_->lineEndPosition(line);
    if (column <= 0) return start;
    const long pos = editor_->send(Base::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column);
    return pos <= start || pos > end ? end : pos;
}

void ProblemsController::markUnpainted(int first, int count) {
    // The range is clipped to the flag vector, so a negative first or an overlong count is
    // harmless.
    for (long s = std::max(first, 0); s < first + count && s < static_cast<long>(unpainted_.size()); ++s)
        unpainted_[static_cast<size_t>(s)] = 1;
}

void ProblemsController::paintVisible() {
    const ScriptModel* model = analysis_.model();
    // A flag vector whose size differs from the model's segment count cannot be matched to
    // segments, so nothing is drawn.
    if (!editor_ || !model || unpainted_.size() != static_cast<size_t>(model->segmentCount())) return;
    // Screen rows to script lines (folded segments hide lines), a screen more on either side so
    // a page scroll finds its squiggles already drawn.
    const int rows = std::max(1, editor_->linesOnScreen());
    const long top = std::max(0, editor_->firstVisibleLine() - rows);
    const int firstLine =
        static_cast<int>(editor_->send(Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top)));
    const int lastLine = static_cast<int>(
        editor_->send(Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top + 3L * rows)));
    // lastLine is clamped to the model, because the editor's lines can run past the model's last
    // line.
    const int last = model->segmentAtLine(std::min(lastLine, model->lineCount() - 1));
    for (int s = model->segmentAtLine(std::max(firstLine, 0)); s <= last; ++s) {
        if (!unpainted_[static_cast<size_t>(s)]) continue;
        // The flag is cleared before drawing, and a later segmentsChecked or segmentsEdited sets
        // it again.
        unpainted_[static_cast<size_t>(s)] = 0;
        markSegments(s, 1);
    }
}

void ProblemsController::markSegments(int first, int count) {
    const ScriptModel* model = analysis_.model();
    if (!editor_ || !model || count <= 0) return;
    const int endSegment = first + count;
    // Every indicator change would be announced through QScintilla's after-change path, which
    // counts the characters up to the change: near the end of a long script that is the whole
    // text, per squiggle. Nothing listens for indicator changes, so they go unannounced.
    const long mask = editor_->send(Base::SCI_GETMODEVENTMASK);
    editor_->send(Base::SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(mask & ~Base::SC_MOD_CHANGEINDICATOR));
    // The range runs from the first line of segment first to the start of the next segment, or to
    // the document's end after the last segment.
    const long start = editor_->positionFromLine(model->segmentFirstLine(first));
    const long end = endSegment < model->segmentCount()
                         ? editor_->positionFromLine(model->segmentFirstLine(endSegment))
                         : editor_->length();
    std::vector<Span> wanted[3];
    for (int s = first; s < endSegment; ++s) {
        const int base = model->segmentFirstLine(s);
        for (const Diagnostic& d : analysis_.segmentProblems(s)) {
            // Diagnostic lines are relative to their segment's first line, and a zero length still
            // marks one character.
            const long from = positionOf(base + d.line, d.column);
            long to = positionOf(base + d.line, d.column + std::max(1, d.length));
            // A problem whose span collapses at a line end takes the next character; at the
            // document's end it is dropped.
            if (to <= from) to = std::min(from + 1, editor_->length());
            if (to <= from) continue;
            // The severity's value picks the indicator, and out-of-range values are clamped into
            // the three.
            wanted[std::clamp(static_cast<int>(d.severity), 0, 2)].push_back({from, to});
        }
    }
    // Only what differs is cleared or marked: the editor repaints every line a mark or a clear
    // spans, and a segment's squiggles mostly stay where they were while its text is typed in.
    for (int i = 0; i < 3; ++i) {
        const unsigned long indicator = static_cast<unsigned long>(sci::kErrorIndicator + i);
        std::vector<Span> now;
        // This walks the existing runs of this indicator across the range: SCI_INDICATOREND gives
        // where the run at pos ends, and a non-zero value at pos means the run is marked. A run
        // end that does not advance or that overshoots is cut to end, which stops the loop.
        for (long pos = start; pos < end;) {
            long runEnd = editor_->send(Base::SCI_INDICATOREND, indicator, pos);
            if (runEnd <= pos || runEnd > end) runEnd = end;
            if (editor_->send(Base::SCI_INDICATORVALUEAT, indicator, pos) != 0) now.push_back({pos, runEnd});
            pos = runEnd;
        }
        // spanChanges gives the spans to clear and to fill that turn the current spans into the
        // wanted ones; when both are empty, the editor is not touched.
        const SpanChanges changes = spanChanges(now, wanted[i]);
        if (changes.clear.empty() && changes.mark.empty()) continue;
        editor_->send(Base::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
        for (const Span& c : changes.clear)
            editor_->send(Base::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(c.start),
                          c.end - c.start);
        for (const Span& m : changes.mark)
            editor_->send(Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(m.start), m.end - m.start);
    }
    // The saved mask is restored so that other modification notifications keep flowing.
    editor_->send(Base::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
}

bool ProblemsController::eventFilter(QObject* watched, QEvent* event) {
    // A list left stale while hidden is rebuilt as soon as it is shown.
    if (watched == list_ && event->type() == QEvent::Show && listStale_) fillList();
    return QObject::eventFilter(watched, event);
}

void ProblemsController::fillList() {
    if (!list_) return;
    size_t total = 0;
    // Rows are made only for a list that can be seen: while another page is in front, every pause
    // in typing would otherwise rebuild thousands of rows nobody looks at. The title still counts.
    if (!list_->isVisible()) {
        // A limit of 0 still fills total, so the tab title stays current without building rows.
        analysis_.problems(0, &total);
        listStale_ = true;
        showCount(total);
        return;
    }
    listStale_ = false;
    // At most kShownProblems rows are built, and a final row tells how many more exist.
    const std::vector<Diagnostic> all = analysis_.problems(static_cast<size_t>(kShownProblems), &total);
    // Updates stay off during the rebuild, so the list repaints once instead of once per row.
    list_->setUpdatesEnabled(false);
    list_->clear();
    const size_t shown = all.size();
    for (size_t i = 0; i < shown; ++i) {
        const Diagnostic& d = all[i];
        // The text shows a 1-based line and column, while the roles keep the 0-based values that
        // goTo takes.
        auto* item = new QListWidgetItem(QStringLiteral("%1 行 %2 列  %3: %4 [%5]")
                                             .arg(d.line + 1)
                                             .arg(d.column + 1)
                                             .arg(severityText(d.severity), QString::fromStdString(d.message),
                                                  QString::fromStdString(d.code)),
                                         list_);
        item->setData(kLineRole, d.line);
        item->setData(kColumnRole, d.column);
        item->setForeground(d.severity == Severity::Error     ? QColor(200, 0, 0)
                            : d.severity == Severity::Warning ? QColor(170, 100, 0)
                                                              : QColor(90, 90, 90));
    }
    if (total > shown)
        new QListWidgetItem(QStringLiteral("…… 另有 %1 个问题未列出").arg(total - shown), list_);
    list_->setUpdatesEnabled(true);
    showCount(total);
}

void ProblemsController::showCount(size_t total) {
    // page_ stays negative when there is no panel, so there is no tab to retitle.
    if (!panel_ || page_ < 0) return;
    const QString title = total == 0 ? QStringLiteral("问题") : QStringLiteral("问题 (%1)").arg(total);
    // Setting a tab's text lays the whole panel out and repaints it, even when the text is the same.
    if (panel_->tabText(page_) != title) panel_->setTabText(page_, title);
}

void ProblemsController::goTo(int line, int column) {
    if (!editor_ || line < 0 || line >= editor_->lineCount()) return;
    const long pos = positionOf(line, column);
    // The line is unfolded and scrolled into view before the caret moves to it.
    editor_->send(Base::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
    editor_->gotoPos(pos);
    editor_->setFocus(Qt::OtherFocusReason);
}

bool ProblemsController::step(int direction) {
    // This works in the order problems() returns them: forward takes the first problem strictly
    // after the caret, and backward takes the last strictly before it; both wrap around to the
    // other end. Example: with problems at (3,0) and (7,2) and the caret at (7,2), either
    // direction picks (3,0).
    const std::vector<Diagnostic> all = analysis_.problems();
    if (!editor_ || all.empty()) return false;
    const long caret = editor_->currentPos();
    const int line = editor_->lineFromPosition(caret);
    // The column is counted in characters, to match the diagnostics' columns, not in bytes.
    const int column = static_cast<int>(editor_->send(
        Base::SCI_COUNTCHARACTERS, static_cast<unsigned long>(editor_->positionFromLine(line)), caret));
    auto before = [](int l1, int c1, int l2, int c2) { return l1 != l2 ? l1 < l2 : c1 < c2; };
    const Diagnostic* pick = nullptr;
    if (direction > 0) {
        for (const Diagnostic& d : all)
            if (before(line, column, d.line, d.column)) {
                pick = &d;
                break;
            }
        if (!pick) pick = &all.front();
    } else {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (before(it->line, it->column, line, column)) {
                pick = &*it;
                break;
            }
        if (!pick) pick = &all.back();
    }
    goTo(pick->line, pick->column);
    return true;
}

void ProblemsController::showHover(int position, int x, int y) {
    if (!editor_ || position < 0) return;
    const int line = editor_->lineFromPosition(position);
    const long lineStart = editor_->positionFromLine(line);
    const int column = static_cast<int>(
        editor_->send(Base::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart), position));
    QStringList parts;
    for (const Diagnostic& d : analysis_.problemsAt(line, column))
        parts << QStringLiteral("%1: %2 [%3]")
                     .arg(severityText(d.severity), QString::fromStdString(d.message),
                          QString::fromStdString(d.code));
    // With no problem under the mouse, the tooltip falls back to command help.
    if (parts.isEmpty() && table_) {
        // Over the word that opens a command line: that command's help.
        std::string text = editor_->lineText(line);
        // begin and end bound the line's first word. Editor positions are bytes, so the offset
        // below can be compared with indices into the line's text.
        size_t begin = text.find_first_not_of(" \t");
        size_t end = begin == std::string::npos ? begin : text.find_first_of(" \t\r\n", begin);
        if (end == std::string::npos) end = text.size();
        const long offset = position - lineStart;
        // The end is inclusive, so hovering just after the word still counts.
        if (begin != std::string::npos && offset >= static_cast<long>(begin) &&
            offset <= static_cast<long>(end)) {
            // A record number of 0 or less means the line opens no known command.
            if (const int record = commandOfLine(*table_, toGbk(text)); record > 0)
                parts << QString::fromStdString(toUtf8(helpText(table_->record(record))));
        }
    }
    if (parts.isEmpty()) return;
    QToolTip::showText(editor_->viewport()->mapToGlobal(QPoint(x, y)), parts.join(QStringLiteral("\n")),
                       editor_);
}

}  // namespace ms
