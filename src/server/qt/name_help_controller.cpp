/*
 * Ties name help to one editor: typing or backspace rebuilds a popup of server names for the name
 * argument under the caret. Moving the caret off that argument, loading a document or pressing
 * Escape hides it. refresh records the argument's kind and where its line and start are, and
 * uiUpdated and choose rely on those. Every action starts from argumentAt, which converts between
 * the editor's UTF-8 positions and GBK byte offsets within the line. choose replaces the whole
 * argument and records the use in a count file that orders later matches. Hover and F12 reuse the
 * same lookup for a tooltip and for opening a map's definition.
 */
#include "server/qt/name_help_controller.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QToolTip>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>

#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/qt/document_jump.h"
#include "script/qt/script_analysis.h"
#include "server/qt/server_data_watch.h"

namespace ms {

namespace {
using Base = QsciScintillaBase;
// Enough to choose among without scrolling far; more matches narrow as more is typed.
constexpr size_t kMaxListed = 50;
// Height of the list in rows; more matches scroll.
constexpr int kRowsShown = 10;
}  // namespace

NameHelpController::NameHelpController(EditorControl& editor, const ScriptAnalysis& analysis,
                                       const ServerDataWatch& data, DocumentController* documents,
                                       std::string usesPath, QObject* parent)
    : QObject(parent),
      editor_(editor),
      analysis_(analysis),
      data_(data),
      documents_(documents),
      usesPath_(std::move(usesPath)) {
    setObjectName(QStringLiteral("nameHelp"));
    // Use counts start empty when no file path is given, and then they are never saved.
    if (!usesPath_.empty()) uses_.load(usesPath_);
    // A child of the viewport, so move() below takes viewport coordinates, the same ones
    // SCI_POINTXFROMPOSITION returns.
    list_ = new QListWidget(editor_.viewport());
    list_->setObjectName(QStringLiteral("名称列表"));
    // The list never takes focus, so keys keep going to the editor and reach the list only through
    // handleKey.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->hide();
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });

    editor_.addKeyHandler([this](QKeyEvent* e) { return handleKey(e); });
    connect(&editor_, &EditorControl::charAdded, this, [this] { refresh(); });
    connect(&editor_, &EditorControl::characterInput, this, [this](const QString& ch) {
        // Backspace is handled later, once the event loop runs again after the key's own handling.
        if (ch == QLatin1String("\b")) QTimer::singleShot(0, this, [this] { refresh(); });
    });
    connect(&editor_, &EditorControl::uiUpdated, this, [this] {
        if (!list_->isVisible()) return;
        // Off the argument it was listed for (another line, before its start, a selection): gone.
        const long caret = editor_.currentPos();
        const long lineStart = editor_.positionFromLine(editor_.lineFromPosition(caret));
        if (lineStart != anchorLineStart_ || caret < anchorBegin_ ||
            editor_.selectionStart() != editor_.selectionEnd())
            close();
    });
    connect(&editor_, &EditorControl::documentLoaded, this, [this] { close(); });
    connect(&editor_, &Base::SCN_DWELLSTART, this, &NameHelpController::showHover);
}

// Gives nothing without a parameter source, without loaded server data, or for a negative
// position.
std::optional<NameHelpController::Here> NameHelpController::argumentAt(long position) const {
    const std::shared_ptr<const NameParameters> parameters = parameters_ ? parameters_() : nullptr;
    if (!parameters || !data_.data() || position < 0) return std::nullopt;
    Here h;
    const int line = editor_.lineFromPosition(position);
    h.lineStart = editor_.positionFromLine(line);
    std::string text = editor_.lineText(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    h.line = toGbk(text);
    // The caret's offset in GBK bytes: the UTF-8 text from the line start to the position,
    // converted and measured.
    h.byte = toGbk(editor_.textRange(h.lineStart, position)).size();
    // Only command lines: dialog text may hold anything.
    if (const ScriptLineInfo* info = analysis_.lineInfo(line); info && info->kind == LineKind::Text)
        return std::nullopt;
    const std::optional<NameArgument> a = nameArgumentAt(h.line, h.byte, *parameters);
    // Only kinds the loaded data knows are offered.
    if (!a || !data_.data()->knows(a->kind)) return std::nullopt;
    h.argument = *a;
    return h;
}

void NameHelpController::refresh() {
    const long caret = editor_.currentPos();
    const std::optional<Here> h = argumentAt(caret);
    if (!h || editor_.isReadOnly()) {
        close();
        return;
    }
    // Only the part between the argument's start and the caret is matched, so text after the caret
    // does not narrow the list.
    const std::string_view typed =
        std::string_view(h->line).substr(h->argument.begin, h->byte - h->argument.begin);
    const std::vector<const ServerEntry*> found =
        matchServerNames(*data_.data(), h->argument.kind, typed, uses_, kMaxListed);
    if (found.empty()) {
        close();
        return;
    }
    kind_ = h->argument.kind;
    anchorLineStart_ = h->lineStart;
    // Converts the GBK offset back to an editor position. For example, a GBK prefix "给 " is 3
    // bytes and becomes 4 in UTF-8.
    anchorBegin_ = h->lineStart +
                   static_cast<long>(toUtf8(std::string_view(h->line).substr(0, h->argument.begin)).size());
    list_->clear();
    for (const ServerEntry* e : found) {
        QString text = QString::fromStdString(toUtf8(e->name));
        if (!e->title.empty()) text += QStringLiteral("  ") + QString::fromStdString(toUtf8(e->title));
        auto* item = new QListWidgetItem(text, list_);
        // The role holds the bare name, which is what gets inserted; the shown text may add the
        // title.
        item->setData(Qt::UserRole, QString::fromStdString(toUtf8(e->name)));
    }
    list_->setCurrentRow(0);
    // Under the argument's start, just below its line.
    const int row = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 16;
    const int rows = std::min<int>(kRowsShown, list_->count());
    // At least 160 pixels wide, or the widest row plus 24.
    list_->resize(std::max(160, list_->sizeHintForColumn(0) + 24), rows * row + 2 * list_->frameWidth());
    const int line = editor_.lineFromPosition(caret);
    // x is taken at the argument's start, and y is the caret line's top plus that line's height,
    // so the list sits just below the line.
    const QPoint at(static_cast<int>(editor_.send(Base::SCI_POINTXFROMPOSITION, 0, anchorBegin_)),
                    static_cast<int>(editor_.send(Base::SCI_POINTYFROMPOSITION, 0, caret)) +
                        static_cast<int>(editor_.send(Base::SCI_TEXTHEIGHT, static_cast<uintptr_t>(line))));
    list_->move(at);
    list_->show();
    list_->raise();
}

void NameHelpController::close() {
    // Resetting the anchors to -1 marks that no argument is listed.
    anchorLineStart_ = anchorBegin_ = -1;
    list_->hide();
}

void NameHelpController::choose() {
    QListWidgetItem* item = list_->currentItem();
    const std::optional<Here> h = argumentAt(editor_.currentPos());
    // The argument is looked up again at the caret. If it is gone or of another kind than the one
    // listed, nothing is inserted.
    if (!item || !h || h->argument.kind != kind_ || editor_.isReadOnly()) {
        close();
        return;
    }
    const std::string name = item->data(Qt::UserRole).toString().toStdString();
    const std::string_view line = h->line;
    // The whole argument from begin to end is replaced, including any text after the caret, with
    // GBK offsets converted to editor positions.
    const long from = h->lineStart + static_cast<long>(toUtf8(line.substr(0, h->argument.begin)).size());
    const long to = h->lineStart + static_cast<long>(toUtf8(line.substr(0, h->argument.end)).size());
    editor_.setSel(from, to);
    editor_.replaceSelection(name);
    uses_.add(kind_, toGbk(name));
    // The count file is written after every choice.
    if (!usesPath_.empty()) uses_.save(usesPath_);
    close();
}

bool NameHelpController::handleKey(QKeyEvent* e) {
    // Keypad is ignored, so Enter on the number pad also chooses.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // F12 works with the list hidden too; returning false lets the next handler take the key.
    if (e->key() == Qt::Key_F12 && mods == Qt::NoModifier) return openMapAt(editor_.currentPos());
    if (!list_->isVisible() || mods != Qt::NoModifier) return false;
    const int row = list_->currentRow();
    switch (e->key()) {
    case Qt::Key_Down:
        // Down stops at the last row and Up at the first.
        list_->setCurrentRow(std::min(row + 1, list_->count() - 1));
        return true;
    case Qt::Key_Up:
        list_->setCurrentRow(std::max(row - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        choose();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    // Other keys go on to the editor and change the text, and charAdded then refreshes the list.
    default:
        return false;
    }
}

bool NameHelpController::openMapAt(long position) {
    const std::optional<Here> h = argumentAt(position);
    // Only map arguments open anything, and only when a document controller was given.
    if (!h || h->argument.kind != ServerKind::Map || !documents_) return false;
    const std::string_view name =
        std::string_view(h->line).substr(h->argument.begin, h->argument.end - h->argument.begin);
    const std::optional<DataPlace> place = mapDefinition(*data_.data(), name);
    if (!place || !showFileDocument(*documents_, place->path)) return false;
    // Puts the caret at column 0 of the definition's line.
    moveCaretTo(editor_, place->line, 0);
    return true;
}

void NameHelpController::showHover(int position, int x, int y) {
    const std::optional<Here> h = argumentAt(position);
    // The position is the character boundary nearest the pointer: over the right half of a
    // name's last character it is the name's end.
    if (!h || h->argument.begin == h->argument.end) return;
    const std::string text = describeServerName(
        *data_.data(), h->argument.kind,
        std::string_view(h->line).substr(h->argument.begin, h->argument.end - h->argument.begin));
    // No tooltip appears when the data has nothing to say about the name.
    if (text.empty()) return;
    QToolTip::showText(editor_.viewport()->mapToGlobal(QPoint(x, y)), QString::fromStdString(text), &editor_);
}

}  // namespace ms
