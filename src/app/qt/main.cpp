#include <QDir>

#include "app/fatal_signals.h"
#include "app/qt/app_context.h"
#include "app/qt/chinese_ui.h"
#include "app/qt/fatal_error.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "common/qt/message_box.h"

int main(int argc, char** argv) {
    ms::installFatalSignalHandlers("mirscript");
    ms::Application app(argc, argv);
    const std::string notice =
        ms::initBaseFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString());
    ms::installChineseInterface(app);
    ms::MainWindow window;
    // Qt has taken its own options out of argv. File names stay the bytes the system gave: a
    // name that is not valid UTF-8 (a GBK name) must open and save the same file.
    std::vector<std::string> arguments;
#ifdef _WIN32
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) arguments.push_back(list[i].toStdString());
#else
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
    if (!ms::startUp(window, arguments, QString::fromStdString(notice))) return 0;
    return app.exec();
}
