/*
 * Opens a file into the current document and shows its tab only when that open succeeded.
 */
#include "documents/qt/open_and_show.h"

#include "documents/qt/document_controller.h"

namespace ms {

bool openIntoAndShow(DocumentController& documents, const std::string& path) {
    bool opened = false;
    // The connection exists only around openInto, so fileOpened means this load happened.
    const auto watch = QObject::connect(&documents, &DocumentController::fileOpened, &documents,
                                        [&opened] { opened = true; });
    documents.openInto(path);
    QObject::disconnect(watch);
    if (opened) documents.showCurrentTab();
    return opened;
}

}  // namespace ms
