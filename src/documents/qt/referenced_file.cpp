#include "documents/qt/referenced_file.h"

#include <QLineEdit>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "common/server_root.h"
#include "documents/qt/document_controller.h"
#include "documents/quick_open.h"
#include "editing/qt/editor_control.h"

namespace ms {

bool openReferencedFile(MainWindow& window) {
    EditorControl& editor = *window.editor();
    const std::string line = editor.lineText(editor.lineFromPosition(editor.currentPos()));
    const std::string path = referencedFilePath(appContext().serverRoot, line);
    if (path.empty()) return false;
    if (!staysInsideRoot(root, path)) {
        info(QString::fromStdString(outsideRootMessage(path)));
        return false;
    }
    DocumentController& documents = *window.documents();
    documents.newDocument();
    documents.openInto(path);
    return true;
}

}  // namespace ms
