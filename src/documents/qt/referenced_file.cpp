/*
 * Turns the caret's line into a path under the server root and opens it, refusing a path outside
 * the root and reusing a tab that already holds the file.
 */
#include "documents/qt/referenced_file.h"

#include "common/qt/message_box.h"
#include "common/server_root.h"
#include "documents/qt/document_controller.h"
#include "documents/quick_open.h"
#include "editing/qt/editor_control.h"

namespace ms {

bool openReferencedFile(const EditorControl& editor, DocumentController& documents, const std::string& root) {
    const std::string line = editor.lineText(editor.lineFromPosition(editor.currentPos()));
    const std::string path = referencedFilePath(root, line);
    if (path.empty()) return false;
    if (!staysInsideRoot(root, path)) {
        info(QString::fromStdString(outsideRootMessage(path)));
        return false;
    }
    if (documents.showIfOpenElsewhere(path)) return true;
    // True is returned once the tab is added, whatever the open then finds.
    documents.newDocument();
    documents.openInto(path);
    return true;
}

}  // namespace ms
