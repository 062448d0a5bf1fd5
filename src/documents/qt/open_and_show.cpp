#include "documents/qt/open_and_show.h"

#include <QTabBar>

#include "app/qt/main_window.h"
#include "documents/qt/document_controller.h"

namespace ms {

bool openIntoAndShow(MainWindow& window, const std::string& path) {
    DocumentController& documents = *window.documents();
    bool opened = false;
    const auto watch = QObject::connect(&documents, &DocumentController::fileOpened, &documents,
                                        [&opened] { opened = true; });
    documents.openInto(path);
    QObject::disconnect(watch);
    if (opened)
        if (auto* tabs = window.control<QTabBar>("选择夹3")) tabs->setCurrentIndex(documents.current());
    return opened;
}

}  // namespace ms
