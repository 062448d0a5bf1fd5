/*
 * Implements go to definition and a back/forward history for the script editor. goToDefinition
 * uses the analysis model, or a fresh parse when none is ready, to find what the text before a
 * position names. It then moves within the document, opens another file through showFileDocument,
 * or falls back to an NPC list line. Each successful jump first records the place left through
 * jumped(). back and forward swap the current place into the slot they leave and erase places
 * whose document is gone. Failures show a tooltip at the caret.
 */
#include "script/qt/navigation_controller.h"

#include <QKeyEvent>
#include <QToolTip>

#include <memory>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/server_root.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "documents/quick_open.h"
#include "editing/qt/editor_control.h"
#include "script/label_lookup.h"
#include "script/qt/document_jump.h"
#include "script/qt/script_analysis.h"
#include "script/tree_index.h"

namespace ms {

namespace {

// Line of the first definition of key in the editor's text (a freshly opened file has no model yet).
int definitionLineIn(const EditorControl& editor, std::string_view key) {
    // Parses the whole current text into a throwaway model, so the cost grows with the file;
    // callers treat a negative line as the key being undefined.
    const ScriptModel model(toGbk(editor.textView()));
    return labelDefinitionLine(model, key);
}

}  // namespace

NavigationController::NavigationController(ScriptAnalysis& analysis, EditorControl* editor,
                                           DocumentController* documents, const std::string& serverRoot,
                                           QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor),
      documents_(documents),
      serverRoot_(serverRoot) {
    setObjectName(QStringLiteral("navigation"));
    // Without an editor, no key or mouse hooks are installed.
    if (!editor_) return;
    editor_->addKeyHandler([this](QKeyEvent* e) {
        // The keypad modifier is masked so keypad keys still match; any other modifier lets the
        // key pass through to the editor.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (e->key() == Qt::Key_F12 && mods == Qt::NoModifier) {
            goToDefinition(editor_->currentPos());
            return true;
        }
        if (mods == Qt::AltModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
            if (e->key() == Qt::Key_Left) back();
            else forward();
            return true;
        }
        return false;
    });
    connect(editor_, &EditorControl::leftButtonReleased, this, [this](QPoint at, Qt::KeyboardModifiers mods) {
        // Ctrl must be held, and Shift or Alt with it leaves the click alone.
        if (!(mods & Qt::ControlModifier) || (mods & (Qt::ShiftModifier | Qt::AltModifier))) return;
        // SCI_POSITIONFROMPOINTCLOSE gives -1 when the point is not close to a character, so
        // clicks in empty space or margins do nothing.
        const long pos = editor_->send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                       static_cast<unsigned long>(at.x()), at.y());
        if (pos >= 0) goToDefinition(pos);
    });
}

NavigationController::Place NavigationController::here() const {
    Place p;
    // Places store the document id rather than its tab index, so a history entry still finds its
    // document after other tabs open or close.
    if (documents_ && documents_->documents().valid(documents_->current()))
        p.document = documents_->documents().at(documents_->current()).id;
    p.position = editor_->currentPos();
    return p;
}

void NavigationController::jumped(const Place& from) {
    // Any forward entries are discarded, as in a browser. Example: history [A,B,C] with index_ 1
    // after one back; a jump from X leaves [A,X] with index_ 2.
    history_.resize(index_);
    history_.push_back(from);
    index_ = history_.size();
}

bool NavigationController::goToDefinition(long position) {
    const ScriptModel* model = analysis_.model();
    if (!editor_ || position < 0) return false;
    const int line = editor_->lineFromPosition(position);
    const long lineStart = editor_->positionFromLine(line);
    // The text up to the position becomes a GBK byte count, which is the column the label lookup
    // takes because the model is built from GBK text.
    const std::string prefix = editor_->textRange(lineStart, position);
    // A model still being built is not waited for: the text is parsed here instead.
    std::unique_ptr<ScriptModel> own;
    if (!model) {
        own = std::make_unique<ScriptModel>(toGbk(editor_->textView()));
        model = own.get();
    }
    const LabelTarget target = labelTargetAt(*model, line, static_cast<int>(toGbk(prefix).size()));
    // With nothing label-like at the position, the line may still be an entry of an NPC list.
    if (target.kind == LabelTarget::Kind::None) return goToListEntry(line);
    const Place from = here();
    if (target.kind == LabelTarget::Kind::Label) {
        const int defined = labelDefinitionLine(*model, target.key);
        if (defined < 0) {
            // A file that calls this one or is called by it may hold the label.
            const std::string other = analysis_.definingFile(target.key);
            if (!other.empty() && openFile(other)) {
                jumped(from);
                const int there = definitionLineIn(*editor_, target.key);
                editor_->gotoPos(there < 0 ? 0 : editor_->positionFromLine(there));
                return true;
            }
            note(
                QStringLiteral("标签 %1 在本文件中没有定义").arg(QString::fromStdString(toUtf8(target.key))));
            return false;
        }
        // F12 on a label's own definition does nothing rather than recording a jump to the same
        // line.
        if (defined == line && target.definition) return false;
        jumped(from);
        editor_->gotoPos(editor_->positionFromLine(defined));
        return true;
    }
    // Otherwise the target is a file reference: the path comes from the whole line and is checked
    // against the server root and on disk before anything opens.
    const std::string path = referencedFilePath(serverRoot_, editor_->lineText(line));
    if (path.empty()) return false;
    if (!staysInsideRoot(serverRoot_, path)) {
        note(QString::fromStdString(outsideRootMessage(path)));
        return false;
    }
    if (!fileExists(path)) {
        note(QStringLiteral("找不到文件 %1").arg(QString::fromStdString(path)));
        return false;
    }
    if (!openFile(path)) return false;
    jumped(from);
    // An empty key means the reference names no label, so the file opens at its top and no note is
    // shown.
    const int defined = target.key.empty() ? -1 : definitionLineIn(*editor_, target.key);
    editor_->gotoPos(defined < 0 ? 0 : editor_->positionFromLine(defined));
    if (defined < 0 && !target.key.empty())
        note(QStringLiteral("标签 %1 不在此文件中").arg(QString::fromStdString(toUtf8(target.key))));
    return true;
}

// A line of an NPC list (MerChant.txt, Npcs.txt, MapQuest.txt) leads to the script it names, below
// the list's own folder, as the check follows it.
bool NavigationController::goToListEntry(int line) {
    if (!documents_) return false;
    const std::string list = documents_->path(documents_->current());
    ListKind kind = ListKind::Merchant;
    if (list.empty() || !listKindOfName(fileNamePart(list), kind)) return false;
    std::string text = editor_->lineText(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::string target = listLineTarget(kind, toGbk(text));
    if (target.empty()) return false;
    // The entry is resolved relative to the folder of the list file itself.
    const std::string path = resolvePath(joinPath(folderPart(list), target));
    if (!fileExists(path)) {
        note(QStringLiteral("找不到文件 %1").arg(QString::fromStdString(path)));
        return false;
    }
    const Place from = here();
    if (!openFile(path)) return false;
    jumped(from);
    editor_->gotoPos(0);
    return true;
}

bool NavigationController::openFile(const std::string& path) {
    return documents_ && showFileDocument(*documents_, path);
}

bool NavigationController::show(const Place& place) {
    if (!documents_) return false;
    const int i = documents_->documents().indexOfId(place.document);
    // A non-positive index means the place's document is no longer open, and the place is treated
    // as gone.
    if (i <= 0) return false;
    if (i != documents_->current()) documents_->switchTo(i);
    // If the switch did not take effect, the place counts as unreachable.
    if (documents_->current() != i) return false;
    // The position is clamped because the text may have shrunk since the place was recorded.
    editor_->gotoPos(std::min(place.position, editor_->length()));
    return true;
}

bool NavigationController::back() {
    // Each step stores the current place in the slot being left, so forward returns to it. A place
    // that cannot be shown is erased and the walk continues further back. Example: [A,B] with
    // index_ 2 at X becomes [A,X] with index_ 1 and shows B.
    while (index_ > 0) {
        const Place current = here();
        --index_;
        const Place target = history_[index_];
        history_[index_] = current;  // forward returns here
        if (show(target)) return true;
        history_.erase(history_.begin() + static_cast<long>(index_));
    }
    return false;
}

bool NavigationController::forward() {
    // This mirrors back: the slot is overwritten with the current place and index_ moves past it.
    while (index_ < history_.size()) {
        const Place current = here();
        const Place target = history_[index_];
        history_[index_] = current;
        ++index_;
        if (show(target)) return true;
        // The increment is undone, so after the erase index_ points at the entry that followed the
        // unreachable one.
        --index_;
        history_.erase(history_.begin() + static_cast<long>(index_));
    }
    return false;
}

void NavigationController::note(const QString& text) {
    // The note appears at the caret's screen position and is owned by the editor.
    QToolTip::showText(editor_->viewport()->mapToGlobal(editor_->caretPoint()), text, editor_);
}

}  // namespace ms
