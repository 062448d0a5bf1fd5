/*
 * Renames a label in three steps. startRename finds the label at the caret in a model built from
 * the current editor text, asks for the new name and checks it, then makes preview rows for the
 * document, and when the document has a path, also for each caller script found in the server
 * tree, inside the tree callback. showPreview puts every row into a dialog whose OK runs apply,
 * which edits each caller through its tab and the origin document last. oldKey_, newName_,
 * origin_, treeFile_ and tree_ are set by startRename and read later by the callback and apply,
 * which is why a second rename is refused while the preview is visible.
 */
#include "script/qt/rename_controller.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "common/path_resolve.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/label_references.h"
#include "script/qt/document_jump.h"
#include "script/qt/script_analysis.h"
#include "script/qt/server_tree.h"

namespace ms {

namespace {

using Base = QsciScintillaBase;

// The new name as the script will hold it ("@NAME", "@@NAME" for an input label); empty when refused.
GbkText cleanName(const QString& typed, const GbkText& oldKey) {
    // The typed text is trimmed and converted to GBK, so the rules below apply to the bytes the
    // script will hold.
    GbkText name = toGbk(typed.trimmed().toStdString());
    if (name.empty()) return {};
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '[' || c == ']' || c == '<' || c == '>' || c == '/') return {};
    // The label kind comes from the old key, not from what was typed: typing "@@X" for the label
    // "@Y" gives "@X", and typing "X" for "@@Y" gives "@@X".
    const bool input = oldKey.rfind("@@", 0) == 0;
    while (!name.empty() && name.front() == '@') name.erase(0, 1);
    // A name made only of '@' is refused as well.
    if (name.empty()) return {};
    return (input ? "@@" : "@") + name;
}

// Each line of places with the new name put in, for the preview.
QStringList changedLines(const ScriptModel& model, const std::vector<LabelPlace>& places, const GbkText& name,
                         const QString& file) {
    QStringList rows;
    // Consecutive places on one line make a single preview row with all of them replaced.
    for (size_t i = 0; i < places.size();) {
        const int line = places[i].span.line;
        GbkText text(model.lineText(line));
        size_t j = i;
        while (j < places.size() && places[j].span.line == line) ++j;
        // Right to left so earlier offsets on the line stay valid: with places at offsets 3 and
        // 10, replacing at 10 first leaves offset 3 unchanged whatever the new length.
        for (size_t k = j; k-- > i;)
            text.replace(static_cast<size_t>(places[k].span.offset),
                         static_cast<size_t>(places[k].span.length), name);
        rows << QStringLiteral("%1 %2 行: %3")
                    .arg(file)
                    .arg(line + 1)
                    .arg(QString::fromStdString(toUtf8(text)).trimmed());
        i = j;
    }
    return rows;
}

// Replaces places in the editor's text, last first so earlier offsets stay good, as one undo step.
int replacePlaces(EditorControl& editor, const ScriptModel& model, const std::vector<LabelPlace>& places,
                  const GbkText& name) {
    // With no places, no undo action is opened.
    if (places.empty()) return 0;
    const std::string utf8Name = toUtf8(name);
    editor.send(Base::SCI_BEGINUNDOACTION);
    for (size_t k = places.size(); k-- > 0;) {
        const ScriptSpan& s = places[k].span;
        const std::string_view line = model.lineText(s.line);
        // Model offsets are GBK bytes and editor positions UTF-8: a prefix of two Chinese
        // characters, 4 GBK bytes, adds 6 to the line's start position.
        const long start = editor.positionFromLine(s.line) +
                           static_cast<long>(utf8Length(line.substr(0, static_cast<size_t>(s.offset))));
        const long end = start + static_cast<long>(utf8Length(line.substr(static_cast<size_t>(s.offset),
                                                                          static_cast<size_t>(s.length))));
        editor.send(Base::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        // The length is passed explicitly, so Scintilla takes exactly the name's UTF-8 bytes.
        editor.send(Base::SCI_REPLACETARGET, utf8Name.size(), reinterpret_cast<intptr_t>(utf8Name.c_str()));
    }
    editor.send(Base::SCI_ENDUNDOACTION);
    return static_cast<int>(places.size());
}

}  // namespace

RenameController::RenameController(ScriptAnalysis& analysis, EditorControl* editor,
                                   DocumentController* documents, ServerTree& tree, QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor),
      documents_(documents),
      trees_(tree) {
    setObjectName(QStringLiteral("rename"));
    if (editor_)
        editor_->addKeyHandler([this](QKeyEvent* e) {
            // Only Ctrl+Shift+R counts, with the keypad flag masked off first.
            if (e->key() != Qt::Key_R ||
                (e->modifiers() & ~Qt::KeypadModifier) != (Qt::ControlModifier | Qt::ShiftModifier))
                return false;
            startRename(editor_->currentPos());
            return true;
        });
}

bool RenameController::startRename(long position) {
    // A rename whose preview is still open blocks a new one, since the members it set are still in
    // use.
    if (!editor_ || position < 0 || (preview_ && preview_->isVisible())) return false;
    // A model of the text as it stands now, so the places found match the editor byte for byte.
    const ScriptModel fresh(toGbk(editor_->textView()));
    const int line = editor_->lineFromPosition(position);
    const std::string prefix = editor_->textRange(editor_->positionFromLine(line), position);
    // The column is the GBK byte length of the line before the position, as labelTargetAt expects.
    const LabelTarget target = labelTargetAt(fresh, line, static_cast<int>(toGbk(prefix).size()));
    if (target.kind != LabelTarget::Kind::Label) return false;

    bool ok = false;
    const QString oldShown = QString::fromStdString(toUtf8(target.key));
    const QString typed =
        askText(QStringLiteral("重命名标签"), QStringLiteral("把 %1 改名为:").arg(oldShown), oldShown, &ok);
    if (!ok) return false;
    const GbkText name = cleanName(typed, target.key);
    if (name.empty()) {
        info(QStringLiteral("标签名不能为空,也不能含有空格或 []<>/"));
        return false;
    }
    const GbkText newKey = toUpperAscii(name);
    // Keys compare upper-cased: from "@ABC", typing "@abc" gives the same key but a different
    // spelling, so it goes on and skips the duplicate check; typing "@ABC" again does nothing.
    if (newKey == target.key && name == target.key) return false;
    if (newKey != target.key && fresh.definitionCount(newKey) > 0) {
        info(QStringLiteral("标签 %1 已经存在").arg(QString::fromStdString(toUtf8(name))));
        return false;
    }
    oldKey_ = target.key;
    // The previous rename's tree is dropped, so a rename made without a tree cannot reach it in
    // apply.
    tree_.reset();
    newName_ = name;
    // Zero stands for no origin document; apply then skips switching tabs.
    origin_ = documents_ && documents_->documents().valid(documents_->current())
                  ? documents_->documents().at(documents_->current()).id
                  : 0;

    std::vector<FileChange> changes(1);
    // The first change has an empty path, which marks the origin document.
    changes[0].rows = changedLines(fresh, labelPlaces(fresh, oldKey_), newName_, QStringLiteral("本文件"));
    const QString title =
        QStringLiteral("把 %1 改名为 %2").arg(oldShown, QString::fromStdString(toUtf8(name)));
    // A nonzero origin_ was only set with documents_ present and its current document valid.
    const std::string path = origin_ ? documents_->path(documents_->current()) : std::string();
    treeFile_ = path.empty() ? std::string() : canonicalFilePath(path);
    if (treeFile_.empty()) {
        showPreview(std::move(changes), title);
        return true;
    }
    // The changes and title are copied into the callback and moved on to showPreview from there.
    trees_.withTree([this, changes, title](std::shared_ptr<const TreeIndex> shared) mutable {
        const TreeIndex& tree = *shared;
        // The tree is kept so apply finds callers in the same tree the preview came from.
        tree_ = shared;
        const int script = tree.findScript(treeFile_);
        int last = -1;
        for (const TreePlace& p : callerPlaces(tree, script, oldKey_)) {
            // One change per run of places in the same script; its rows come from placesInCaller
            // over that script's whole model, not from the run's places.
            if (p.script != last) {
                const TreeScript& other = tree.scripts()[static_cast<size_t>(p.script)];
                FileChange change;
                change.path = other.path;
                change.script = p.script;
                change.rows = changedLines(*other.model, placesInCaller(tree, *other.model, script, oldKey_),
                                           newName_, QString::fromStdString(other.relative));
                changes.push_back(std::move(change));
                last = p.script;
            }
        }
        showPreview(std::move(changes), title);
    });
    return true;
}

void RenameController::showPreview(std::vector<FileChange> changes, const QString& title) {
    auto* dialog = new QDialog(editor_ ? editor_->window() : nullptr);
    dialog->setObjectName(QStringLiteral("renamePreview"));
    // The dialog deletes itself when closed, and the QPointer preview_ then turns null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    int count = 0;
    auto* rows = new QListWidget(dialog);
    for (const FileChange& c : changes) {
        rows->addItems(c.rows);
        count += static_cast<int>(c.rows.size());
    }
    // The file count includes the origin document, since it holds the first change.
    column->addWidget(new QLabel(QStringLiteral("将修改 %1 个文件中的 %2 行(修改后的文件不会自动保存):")
                                     .arg(changes.size())
                                     .arg(count),
                                 dialog));
    column->addWidget(rows);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // apply runs only on OK, with its own copy of the changes.
    connect(dialog, &QDialog::accepted, this, [this, changes] { apply(changes); });
    dialog->resize(640, 360);
    preview_ = dialog;
    // open() shows the dialog without blocking, so startRename returns before the user answers.
    dialog->open();
}

void RenameController::apply(const std::vector<FileChange>& changes) {
    if (!editor_) return;
    // Looks the origin up again by id, because its tab index may change while caller files are
    // opened.
    auto backToOrigin = [this] {
        if (!documents_ || !origin_) return true;
        const int i = documents_->documents().indexOfId(origin_);
        if (i <= 0) return false;
        if (i != documents_->current()) documents_->switchTo(i);
        return documents_->current() == i;
    };
    // The texts may have changed since the preview: the places are found again in each. The
    // callers go first and the document the rename started in last, so that its edit is the
    // one left in the editor's undo history (a tab switch loads the text afresh).
    for (const FileChange& change : changes) {
        // The origin's entry, with its empty path, and any caller whose file cannot be shown in a
        // tab are skipped here.
        if (change.path.empty() || !tree_ || !documents_ || !showFileDocument(*documents_, change.path))
            continue;
        // The tab now shown is parsed afresh, and its places are found again in that text.
        const ScriptModel model(toGbk(editor_->textView()));
        replacePlaces(*editor_, model, placesInCaller(*tree_, model, tree_->findScript(treeFile_), oldKey_),
                      newName_);
    }
    // When the origin cannot be brought back, the callers stay edited and the origin is left
    // unchanged.
    if (!backToOrigin()) return;
    const ScriptModel model(toGbk(editor_->textView()));
    // The origin's own places, found by labelPlaces over its current text, are replaced last.
    replacePlaces(*editor_, model, labelPlaces(model, oldKey_), newName_);
}

}  // namespace ms
