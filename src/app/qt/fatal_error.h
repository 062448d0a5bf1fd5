#pragma once
// The handler for unexpected errors: an exception escaping an event handler or std::terminate
// shows one message, lets the window system breathe for 200 ms and ends the process (code 1).
#include <QApplication>

namespace ms {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

void installFatalErrorHandler();
[[noreturn]] void reportFatalError();

}  // namespace ms
