#include <QDir>

#include "app/fatal_signals.h"
#include "app/qt/app_context.h"
#include "app/qt/chinese_ui.h"
#include "app/qt/fatal_error.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"

int main(int argc, char** argv) {
    ms::installFatalSignalHandlers("mirscript");
    ms::Application app(argc, argv);
    ms::initBaseFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString());
    ms::installChineseInterface(app);
    ms::MainWindow window;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    if (!ms::startUp(window, arguments)) return 0;
    return app.exec();
}
