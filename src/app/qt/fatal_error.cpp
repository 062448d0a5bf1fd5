/*
 * Sends exceptions that escape event delivery, and std::terminate, to reportFatalError. That
 * function shows one message on the GUI thread and then ends the process with EXIT_FAILURE.
 */
#include "app/qt/fatal_error.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <exception>

#include "app/qt/main_window.h"
#include "common/qt/message_box.h"

namespace ms {

namespace {
bool handlerInstalled = false;
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Until installFatalErrorHandler runs, exceptions pass through notify unchanged.
    if (!handlerInstalled) return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFatalError();
    }
}

void installFatalErrorHandler() {
    handlerInstalled = true;
    std::set_terminate([] { reportFatalError(); });
}

void reportFatalError() {
    // A second call while the message is up, or a call from another thread, skips the message and
    // exits at once.
    static bool reporting = false;
    if (!reporting && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        reporting = true;
        info(QStringLiteral("程序在运行期间发生了一个不可测的错误希望你能通地QQ群:") +
             MainWindow::supportGroup() + QStringLiteral("反馈给作者"));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::_Exit(EXIT_FAILURE);
}

}  // namespace ms
