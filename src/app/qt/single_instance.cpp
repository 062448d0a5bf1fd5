#include "app/qt/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "common/file_platform.h"

#ifdef Q_OS_WIN
#include <thread>

#include "app/instance_pipe.h"
#include "common/windows_api.h"
#endif

namespace ms {

namespace {
constexpr int kMaxMessage = 4 * 1024 * 1024;
}  // namespace

#ifdef Q_OS_WIN
// Serves the pipe's one instance with overlapped I/O on the window's thread: connect, read one
// hand-over, answer, wait for the client to close, then the next client. A thread of its own only
// waits for each operation's end and hands it to the window's thread; it waits again once the
// next operation has started (the event stays signalled until then).
class SingleInstance::PipeListener : public QObject {
public:
    PipeListener(SingleInstance& owner, void* pipe)
        : QObject(&owner),
          owner_(owner),
          pipe_(pipe),
          event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          armed_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        accept();
        waiter_ = std::thread([this] {
            for (;;) {
                const HANDLE ended[] = {stop_, event_};
                if (::WaitForMultipleObjects(2, ended, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
                QMetaObject::invokeMethod(
                    this, [this] { step(); }, Qt::QueuedConnection);
                const HANDLE next[] = {stop_, armed_};
                if (::WaitForMultipleObjects(2, next, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
            }
        });
    }
    ~PipeListener() override {
        ::SetEvent(stop_);
        waiter_.join();
        ::CancelIo(pipe_);
        DWORD ignored = 0;
        ::GetOverlappedResult(pipe_, &ov_, &ignored, TRUE);
        closeInstancePipe(pipe_);
        for (HANDLE h : {event_, armed_, stop_}) ::CloseHandle(h);
    }

private:
    enum class State { Connecting, Reading, Answering, Closing };

    void begin(State state) {
        state_ = state;
        ov_ = OVERLAPPED{};
        ov_.hEvent = event_;
        ::ResetEvent(event_);
    }
    // Every operation ends in the event (also one done at once); one that cannot start drops
    // the client.
    void started(BOOL ok) {
        if (!ok && ::GetLastError() != ERROR_IO_PENDING) restart();
    }
    void accept() {
        begin(State::Connecting);
        if (!::ConnectNamedPipe(pipe_, &ov_) && ::GetLastError() == ERROR_PIPE_CONNECTED) {
            ::SetEvent(event_);
            return;
        }
        started(FALSE);
    }
    void readMore(State state) {
        begin(state);
        started(::ReadFile(pipe_, chunk_, sizeof chunk_, nullptr, &ov_));
    }
    void restart() {
        message_.clear();
        ::DisconnectNamedPipe(pipe_);
        accept();
    }
    void step() {
        advance();
        ::SetEvent(armed_);
    }
    void advance() {
        DWORD count = 0;
        const bool ok = ::GetOverlappedResult(pipe_, &ov_, &count, FALSE) ||
                        (state_ == State::Connecting && ::GetLastError() == ERROR_PIPE_CONNECTED);
        if (!ok) return restart();
        switch (state_) {
        case State::Connecting:
            message_.clear();
            return readMore(State::Reading);
        case State::Reading: {
            message_.append(chunk_, static_cast<qsizetype>(count));
            std::vector<std::string> paths;
            const HandOverParse parse = decodeHandOver(
                std::string_view(message_.constData(), static_cast<size_t>(message_.size())), paths);
            if (parse == HandOverParse::Incomplete && message_.size() <= kMaxMessage)
                return readMore(State::Reading);
            if (parse != HandOverParse::Done) return restart();
            emit owner_.raiseRequested();
            for (const std::string& path : paths)
                if (!path.empty()) emit owner_.fileHandedOver(QByteArray::fromStdString(path));
            begin(State::Answering);
            return started(::WriteFile(pipe_, "ok", 2, nullptr, &ov_));
        }
        case State::Answering:
            return readMore(State::Closing);  // ends when the client closes its end
        case State::Closing:
            return restart();
        }
    }

    SingleInstance& owner_;
    void* pipe_;
    HANDLE event_, armed_, stop_;
    std::thread waiter_;
    OVERLAPPED ov_{};
    State state_ = State::Connecting;
    char chunk_[4096];
    QByteArray message_;
};
#endif

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent) {}

#ifdef Q_OS_WIN
QString SingleInstance::socketName() {
    if (instanceChannelFolder().empty()) return {};
    return QString::fromStdWString(instancePipeName(appContext().baseFolder));
}

QString SingleInstance::decisionLockName() {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    return QString::fromStdString(
        folder + "/" + instanceChannelName(platform::currentUserId(), appContext().baseFolder) + ".lock");
}

bool SingleInstance::handOver(const std::vector<std::string>& paths, int timeoutMs) {
    const QString name = socketName();
    return !name.isEmpty() && sendOverInstancePipe(name.toStdWString(), encodeHandOver(paths), timeoutMs);
}

bool SingleInstance::listen() {
    const QString name = socketName();
    if (name.isEmpty()) return false;
    // Taken: a live editor listens (several instances are allowed), or someone else made the
    // name first; either way this one runs on its own. A pipe ends with its process, so no
    // leftover of a crash can take the name.
    void* pipe = createInstancePipe(name.toStdWString());
    if (!pipe) return false;
    pipe_ = new PipeListener(*this, pipe);
    return true;
}

void SingleInstance::onConnection() {}
#else
QString SingleInstance::socketName() {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    return QString::fromStdString(folder + "/" +
                                  instanceChannelName(platform::currentUserId(), appContext().baseFolder));
}

QString SingleInstance::decisionLockName() {
    const QString name = socketName();
    return name.isEmpty() ? QString() : name + QStringLiteral(".lock");
}

bool SingleInstance::handOver(const std::vector<std::string>& paths, int timeoutMs) {
    const QString name = socketName();
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // Only an editor of this same user may learn the path.
    if (!peerIsSameUser(static_cast<int>(socket.socketDescriptor()))) {
        socket.abort();
        return false;
    }
    socket.write(QByteArray::fromStdString(encodeHandOver(paths)));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance answers once it has handled the request, so the hand-over is
    // synchronous: the file is open when this process ends.
    // A slow answer (the receiver may be showing a message box) still counts: it got the path.
    while (socket.bytesAvailable() < 2 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(timeoutMs)) break;
    }
    return true;
}

bool SingleInstance::listen() {
    const QString name = socketName();
    if (name.isEmpty()) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            // A live instance owns the name (several instances are allowed); do not steal it.
            probe.abort();
            delete server_;
            server_ = nullptr;
            return false;
        }
        // Nobody answers: a socket file left by a process that ended without removing it.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            delete server_;
            server_ = nullptr;
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            std::vector<std::string> paths;
            const HandOverParse parse = decodeHandOver(
                std::string_view(buffer->constData(), static_cast<size_t>(buffer->size())), paths);
            if (parse == HandOverParse::Incomplete && buffer->size() <= kMaxMessage) return;
            buffer->clear();
            if (parse != HandOverParse::Done) {
                socket->abort();
                return;
            }
            emit raiseRequested();
            for (const std::string& path : paths)
                if (!path.empty()) emit fileHandedOver(QByteArray::fromStdString(path));
            socket->write("ok");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
#endif

}  // namespace ms
