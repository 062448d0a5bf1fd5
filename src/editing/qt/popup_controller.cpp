#include "editing/qt/popup_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "commands/qt/command_set.h"
#include "common/gbk_text.h"
#include "common/qt/run_state.h"
#include "common/text_codec.h"
#include "editing/command_help.h"
#include "editing/popup_keys.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/help_box.h"

namespace ms {

namespace {
constexpr int kValueRole = Qt::UserRole;
constexpr int kRowHeight = 13;  // ten rows fill the popup's 133 pixels without a scroll bar
constexpr int kFrameHeight = 3;
}  // namespace

PopupController::PopupController(EditorControl& editor, QListWidget& list, QPlainTextEdit& helpBox,
                                 CommandSet& commands, const RunState& run)
    : QObject(&list),
      editor_(editor),
      list_(&list),
      helpBox_(helpBox),
      commands_(commands),
      run_(run) {
    // The matches name records of the table they were found in.
    connect(&commands_, &CommandSet::changed, this, [this] { state_.reset(); });
    editor_.addKeyHandler([this](QKeyEvent* event) { return handleKey(event); });
    connect(&editor_, &EditorControl::charAdded, this, [this](const QString& ch) {
        if (ch == QLatin1String("#")) {
            // The headers were listed before the "#" went in; they belong to the line with it.
            if (list_ && list_->isVisible() && state_.sectionMode) anchor_ = anchorHere();
            return;
        }
        if (ch != QLatin1String(" ")) refresh();
    });
    connect(&editor_, &EditorControl::characterInput, this, [this](const QString& ch) {
        if (ch == QLatin1String("#")) {
            showSections();
            return;
        }
        state_.sectionMode = false;
        // Refresh once the Backspace has removed its character, so the list matches the line
        // the user sees rather than the one before the key: at the update the key announces,
        // or from the event loop when the key changed nothing.
        if (ch == QLatin1String("\b")) {
            refreshAfterBackspace_ = true;
            QTimer::singleShot(0, this, [this] {
                if (!refreshAfterBackspace_) return;
                refreshAfterBackspace_ = false;
                refresh();
            });
        }
    });
    connect(&editor_, &EditorControl::uiUpdated, this, [this] {
        if (refreshAfterBackspace_) {
            refreshAfterBackspace_ = false;
            refresh();
        } else if (list_ && list_->isVisible() && !belongsHere()) {
            close();
        }
        if (list_ && list_->isVisible()) place();
    });
    connect(&editor_, &EditorControl::documentLoaded, this, [this] { close(); });
    connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type) {
        if (type & (QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO)) close();
    });
    editor_.installEventFilter(this);
    editor_.viewport()->installEventFilter(this);
    if (list_) {
        list_->installEventFilter(this);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont font = list_->font();
        font.setPixelSize(12);
        list_->setFont(font);
        connect(list_, &QListWidget::currentRowChanged, this, [this] {
            if (!settingItems_) showHelpForCurrent();
        });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    }
    place();
}

PopupController::Anchor PopupController::anchorHere() const {
    const long caret = editor_.currentPos();
    const long lineStart = editor_.positionFromLine(editor_.lineFromPosition(caret));
    return {editor_.loadCount(), caret, editor_.textRange(lineStart, caret)};
}

bool PopupController::belongsHere() const {
    return anchor_.caret >= 0 && editor_.selectionStart() == editor_.selectionEnd() &&
           anchor_ == anchorHere();
}

void PopupController::close() {
    refreshAfterBackspace_ = false;
    anchor_ = {};
    if (list_) list_->hide();
}

void PopupController::refresh() {
    if (!list_) return;
    if (run_.running()) {
        close();
        return;
    }
    const long caret = editor_.currentPos();
    const long lineStart = editor_.positionFromLine(editor_.lineFromPosition(caret));
    RefreshResult result = refreshPopup(state_, commands_.table(), toGbk(editor_.textRange(lineStart, caret)),
                                        sectionAt_ ? sectionAt_(caret) : PopupSection::Any);
    switch (result.outcome) {
    case RefreshOutcome::Unchanged:
        if (list_->isVisible() && !belongsHere()) close();
        return;
    case RefreshOutcome::Hide:
    case RefreshOutcome::Emptied:
        // An empty list offers nothing and would only swallow the keys it reacts to.
        close();
        return;
    case RefreshOutcome::Show:
        setItems(result.items);
        anchor_ = anchorHere();
        place();
        list_->show();
        list_->raise();
        setCurrentRow(0);
        return;
    }
}

void PopupController::showSections() {
    if (!list_) return;
    // The headers are a page of their own: paging keys must not bring back the last matches.
    state_.reset();
    state_.sectionMode = true;
    setItems(sectionItems());
    setCurrentRow(0);
    // Until the "#" is in the line, a choice would replace what stands before it.
    anchor_ = {};
    place();
    list_->show();
    list_->raise();
}

void PopupController::choose() {
    if (!list_) return;
    const int row = list_->currentRow();
    if (row < 0) return;  // nothing is current: nothing to choose
    // A read-only editor (a conversion run) would refuse the insertion: no use may be counted.
    // A list left from another word would replace text the user did not type for it.
    if (editor_.isReadOnly() || run_.running() || !belongsHere()) {
        close();
        return;
    }
    const QListWidgetItem* current = list_->item(row);
    const PopupItem item{toGbk(current->text().toStdString()), current->data(kValueRole).toInt()};

    const long caret = editor_.currentPos();
    editor_.setSel(editor_.positionFromLine(editor_.lineFromPosition(caret)), caret);
    const PopupChoice choice = choosePopupItem(state_, commands_.table(), item);
    switch (choice.kind) {
    case PopupChoice::Kind::None:
        return;
    case PopupChoice::Kind::Section:
        editor_.replaceSelection(toUtf8(choice.replacement));
        close();
        return;
    case PopupChoice::Kind::Command:
        editor_.replaceSelection(toUtf8(choice.replacement));
        showHelpForCurrent();
        close();
        return;
    }
}

bool PopupController::handleKey(QKeyEvent* event) {
    if (!list_ || !list_->isVisible()) return false;
    if (!belongsHere()) {
        // Whatever moved the caret or changed the line without telling, the key is the editor's.
        close();
        return false;
    }
    const PopupKey key = classifyPopupKey(virtualKey(event));
    const int row = list_->currentRow();
    switch (key.action) {
    case PopupKeyAction::PassOn:
        return false;
    case PopupKeyAction::Up:
        if (row > 0) {
            setCurrentRow(row - 1);
            showHelpForCurrent();
        }
        return true;
    case PopupKeyAction::Down:
        if (row < list_->count() - 1) {
            setCurrentRow(row + 1);
            showHelpForCurrent();
        }
        return true;
    case PopupKeyAction::NextPage:
        if (nextPage(state_)) {
            setItems(pageItems(state_, commands_.table()));
            setCurrentRow(0);
        }
        return true;
    case PopupKeyAction::PreviousPage:
        if (previousPage(state_)) {
            setItems(pageItems(state_, commands_.table()));
            setCurrentRow(0);
        }
        return true;
    case PopupKeyAction::ChooseOrHide:
        if (row >= 0) {
            choose();
            return true;
        }
        close();
        return false;
    case PopupKeyAction::Close:
        close();
        return true;
    case PopupKeyAction::KeypadDigit:
        if (key.digit < list_->count()) {
            setCurrentRow(key.digit);
            choose();
        }
        return true;
    case PopupKeyAction::MainDigit:
        if (key.digit < list_->count()) {
            setCurrentRow(key.digit);
            choose();
        }
        close();
        return true;
    }
    return false;
}

void PopupController::place() {
    if (!list_) return;
    // The list completes the first word of the caret's line and replaces the line up to the
    // caret: it stands under that word's start and keeps still while the word is typed. A list
    // that slid along with every key made Qt repaint whatever it uncovered, eight lines of the
    // editor or the panels below it, on each key.
    const long caret = editor_.currentPos();
    const int line = editor_.lineFromPosition(caret);
    const long lineStart = editor_.positionFromLine(line);
    // The blanks before the word are ASCII and full-width spaces, whose UTF-8 length is that of
    // their GBK form converted back.
    const GbkText prefix = toGbk(editor_.textRange(lineStart, caret));
    const long start =
        lineStart +
        static_cast<long>(toUtf8(std::string_view(prefix).substr(0, leadingBlankBytes(prefix))).size());
    const QPoint at(static_cast<int>(editor_.send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0,
                                                  static_cast<intptr_t>(start))),
                    static_cast<int>(editor_.send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0,
                                                  static_cast<intptr_t>(caret))));
    // Just below the caret's line, so the list never covers the characters being typed (a
    // fixed 12 pixels did with the taller lines of Linux fonts).
    const int below =
        static_cast<int>(editor_.send(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<uintptr_t>(line)));
    QWidget* over = list_->parentWidget();
    const QPoint topLeft = at + QPoint(0, below);
    list_->move(over ? editor_.viewport()->mapTo(over, topLeft) : topLeft);
}

int PopupController::virtualKey(const QKeyEvent* event) {
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? kVkNumpad0 : kVkDigit0) + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Up:
        return kVkUp;
    case Qt::Key_Down:
        return kVkDown;
    case Qt::Key_Left:
        return kVkLeft;
    case Qt::Key_Right:
        return kVkRight;
    case Qt::Key_Space:
        return kVkSpace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kVkEnter;
    case Qt::Key_Escape:
        return kVkEscape;
    case Qt::Key_Equal:
        return keypad ? 0 : kVkEquals;
    case Qt::Key_Minus:
        return keypad ? 0 : kVkMinus;
    default:
        return 0;
    }
}

bool PopupController::eventFilter(QObject* watched, QEvent* event) {
    if (list_ && list_->isVisible() && watched != list_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Hide:  // another page of the window took the editor's place
            close();
            break;
        case QEvent::FocusOut: {
            // The list may take the focus from a click on it; a deactivated window comes back
            // to the same word.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                QApplication::focusWidget() != list_)
                close();
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        // Keys typed while the popup has the focus act as if typed in the editor, which gets
        // the focus back (and the key, when the popup does not keep it).
        editor_.setFocus();
        QCoreApplication::sendEvent(&editor_, event);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PopupController::setItems(const std::vector<PopupItem>& items) {
    settingItems_ = true;
    list_->clear();
    for (const PopupItem& item : items) {
        auto* row = new QListWidgetItem(QString::fromStdString(toUtf8(item.text)), list_);
        row->setData(kValueRole, item.value);
        row->setSizeHint(QSize(list_->width() - 4, kRowHeight));
    }
    // As tall as its rows: a short list leaves no blank box over the lines below it.
    const int rows = std::max(1, static_cast<int>(items.size()));
    list_->resize(list_->width(), rows * kRowHeight + kFrameHeight);
    settingItems_ = false;
}

void PopupController::setCurrentRow(int row) {
    settingItems_ = true;
    list_->setCurrentRow(row);
    settingItems_ = false;
}

void PopupController::showHelpForCurrent() {
    if (state_.sectionMode || !list_) return;
    const QListWidgetItem* current = list_->currentItem();
    if (!current) return;
    const int record = current->data(kValueRole).toInt();
    if (record >= 1 && record <= commands_.table().count())
        showHelp(&helpBox_, helpText(commands_.table().record(record)));
}

}  // namespace ms
