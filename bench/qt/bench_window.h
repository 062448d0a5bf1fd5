#pragma once
// The main window as the Qt benchmarks measure it: a private base folder holding the shipped
// command data, one instance allowed, message boxes answered by script, started up and exposed.
// Returns nullptr when the window cannot be started; `home` must outlive the window.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "common/qt/message_box.h"

namespace bench {

// withStateFolder: recovery copies go below `home` too, not into the user's own state folder.
inline std::unique_ptr<ms::MainWindow> openBenchWindow(const QTemporaryDir& home,
                                                       bool withStateFolder = false) {
    const QString shipped = QCoreApplication::applicationDirPath() + "/data2";
    if (QFile::exists(shipped)) QFile::copy(shipped, home.filePath("data2"));
    qputenv("MIRSCRIPT_HOME", home.path().toUtf8());
    if (withStateFolder) qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
    ms::initBaseFolder(home.path().toStdString());
    ms::appContext().settings().setSeveralInstances(true);
    ms::MessageBoxScript::enable();
    auto window = std::make_unique<ms::MainWindow>();
    if (!ms::startUp(*window, {}) || !QTest::qWaitForWindowExposed(window.get())) return nullptr;
    return window;
}

}  // namespace bench
