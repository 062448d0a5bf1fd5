#pragma once
// RunState: whether a whole-script run holds the editor and the command table. Its one writer is
// the run itself; everything that must not touch the table or the text meanwhile (the engine
// switch, the command popup) reads it, or listens to changed.
#include <QObject>

namespace ms {

class RunState : public QObject {
    Q_OBJECT
public:
    explicit RunState(QObject* parent = nullptr)
        : QObject(parent) {}

    bool running() const { return running_; }
    void setRunning(bool running) {
        if (running == running_) return;
        running_ = running;
        emit changed(running);
    }

signals:
    void changed(bool running);

private:
    bool running_ = false;
};

}  // namespace ms
