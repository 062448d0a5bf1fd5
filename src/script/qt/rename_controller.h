#pragma once
// RenameController: Ctrl+Shift+R on a label renames it in the document and in the files of the
// server tree that name it (see ReferencesController), after showing every line that will
// change in a dialog (objectName "renamePreview"). Nothing is written to disk: the document
// and each caller, opened in its own tab when it is not open yet, are edited like any typing,
// one undo step per file, and stay modified until the user saves them. A name that is empty,
// holds a blank or one of "[]<>/", or is already a label of the document is refused with a
// message.
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

class DocumentController;
class EditorControl;
class ScriptAnalysis;
class ServerTree;
class TreeIndex;

class RenameController : public QObject {
    Q_OBJECT
public:
    RenameController(ScriptAnalysis& analysis, EditorControl* editor, DocumentController* documents,
                     ServerTree& tree, QObject* parent = nullptr);

    // Asks for the new name of the label at a position and shows the changes; false when there
    // is no label there or the name was refused or not given.
    bool startRename(long position);
    QDialog* preview() const { return preview_; }

private:
    struct FileChange {
        std::string path;  // empty: the document the rename started in
        int script = -1;   // tree index of a caller
        QStringList rows;
    };
    void showPreview(std::vector<FileChange> changes, const QString& title);
    void apply(const std::vector<FileChange>& changes);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
    DocumentController* documents_;
    ServerTree& trees_;
    std::shared_ptr<const TreeIndex> tree_;  // the tree the preview was made from
    QPointer<QDialog> preview_;
    GbkText oldKey_, newName_;
    long origin_ = 0;       // document id the rename started in
    std::string treeFile_;  // that document's path as the tree knows it
};

}  // namespace ms
