/*
 * Builds the "引用" page as a list whose rows hold a path, a zero-based line and a character column
 * in item data roles; activating a row opens that path when it is not empty and moves the caret
 * there. showReferences finds the label under a position, lists the document's own places at once,
 * then asks the server tree for caller places and appends them when its callback runs. request_ is
 * a counter: each later listing, from showReferences or from showPlaces with first set, raises it,
 * so an older tree callback adds no rows.
 */
#include "script/qt/references_controller.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

#include "common/path_resolve.h"
#include "common/qt/tab_panel.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/label_references.h"
#include "script/qt/document_jump.h"
#include "script/qt/script_analysis.h"
#include "script/qt/server_tree.h"

namespace ms {

namespace {

// Item data roles carrying a row's target; only rows with line data act on activation.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;

// Script lines are GBK bytes; a row shows them converted to UTF-8 with the surrounding blanks
// removed.
QString lineShown(std::string_view gbkLine) { return QString::fromStdString(toUtf8(gbkLine)).trimmed(); }

}  // namespace

ReferencesController::ReferencesController(ScriptAnalysis& analysis, EditorControl* editor,
                                           DocumentController* documents, ServerTree& tree,
                                           TabPanel* bottomPanel, QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      editor_(editor),
      documents_(documents),
      tree_(tree),
      panel_(bottomPanel) {
    setObjectName(QStringLiteral("references"));
    if (panel_) {
        page_ = panel_->addPage(QStringLiteral("引用"));
        auto* column = new QVBoxLayout(page_);
        column->setContentsMargins(0, 0, 0, 0);
        list_ = new QListWidget(page_);
        list_->setObjectName(QStringLiteral("引用列表"));
        column->addWidget(list_);
        connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (!item->data(kLineRole).isValid() || !editor_) return;
            const std::string path = item->data(kPathRole).toString().toStdString();
            // An empty path means the current document; otherwise that file must be brought
            // forward first, and when it cannot be, the caret is not moved.
            if (!path.empty() && (!documents_ || !showFileDocument(*documents_, path))) return;
            moveCaretTo(*editor_, item->data(kLineRole).toInt(), item->data(kColumnRole).toInt());
            editor_->setFocus(Qt::OtherFocusReason);
        });
        // A single click is forwarded to the activation signal, so one click on a row jumps.
        connect(list_, &QListWidget::itemClicked, list_, &QListWidget::itemActivated);
    }
    if (editor_)
        editor_->addKeyHandler([this](QKeyEvent* e) {
            // Only Shift+F12 counts; the keypad flag is masked off first, and returning false
            // leaves the key to other handlers.
            if (e->key() != Qt::Key_F12 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
                return false;
            showReferences(editor_->currentPos());
            return true;
        });
}

void ReferencesController::addRow(const QString& file, const QString& path, int line, int column,
                                  const QString& text) {
    auto* item = new QListWidgetItem(QStringLiteral("%1 %2 行: %3").arg(file).arg(line + 1).arg(text), list_);
    item->setData(kPathRole, path);
    item->setData(kLineRole, line);
    item->setData(kColumnRole, column);
}

void ReferencesController::showPlaces(const QString& file, const QString& path, int line, int column,
                                      const QString& text, bool first) {
    if (!list_) return;
    if (first) {
        ++request_;  // a label search still reading the tree adds nothing to these rows
        list_->clear();
        if (panel_ && page_) panel_->setCurrentWidget(page_);
    }
    addRow(file, path, line, column, text);
}

bool ReferencesController::showReferences(long position) {
    if (!editor_ || !list_ || position < 0) return false;
    // When the analysis has no model, one is built from the editor text and kept alive by own only
    // for this call.
    std::unique_ptr<ScriptModel> own;
    const ScriptModel* model = analysis_.model();
    if (!model) {
        own = std::make_unique<ScriptModel>(toGbk(editor_->textView()));
        model = own.get();
    }
    const int line = editor_->lineFromPosition(position);
    const std::string prefix = editor_->textRange(editor_->positionFromLine(line), position);
    // labelTargetAt takes a GBK byte column, so the line's UTF-8 text before the position is
    // converted and measured: two Chinese characters are 6 UTF-8 bytes but give column 4.
    const LabelTarget target = labelTargetAt(*model, line, static_cast<int>(toGbk(prefix).size()));
    if (target.kind != LabelTarget::Kind::Label) return false;

    // Rows of this document keep its path, so they lead back to it from another tab.
    const std::string path = documents_ && documents_->documents().valid(documents_->current())
                                 ? documents_->path(documents_->current())
                                 : std::string();
    list_->clear();
    // characterColumn turns the place's byte offset into the character column the caret is moved
    // by.
    for (const LabelPlace& p : labelPlaces(*model, target.key)) {
        const std::string_view text = model->lineText(p.span.line);
        addRow(QStringLiteral("本文件"), QString::fromStdString(path), p.span.line,
               characterColumn(text, p.span.offset), lineShown(text));
    }
    if (panel_ && page_) panel_->setCurrentWidget(page_);

    // Without a path the document cannot be found in the tree, so only its own rows are listed.
    if (path.empty()) return true;
    const unsigned request = ++request_;
    // The key and file are copied into the callback, since it runs after this call has returned.
    const GbkText wanted = target.key;
    const std::string file = canonicalFilePath(path);
    tree_.withTree([this, request, wanted, file](std::shared_ptr<const TreeIndex> shared) {
        const TreeIndex& tree = *shared;
        if (request != request_) return;  // a newer search replaced this one
        const int script = tree.findScript(file);
        for (const TreePlace& p : callerPlaces(tree, script, wanted)) {
            const TreeScript& other = tree.scripts()[static_cast<size_t>(p.script)];
            const std::string_view text = other.model->lineText(p.place.span.line);
            addRow(QString::fromStdString(other.relative), QString::fromStdString(other.path),
                   p.place.span.line, characterColumn(text, p.place.span.offset), lineShown(text));
        }
    });
    // True as soon as the document's rows are listed; caller rows may still be on their way.
    return true;
}

}  // namespace ms
