#include "app/qt/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "common/file_platform.h"

namespace ms {

namespace {
constexpr int kMaxMessage = 4 * 1024 * 1024;
}  // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent) {}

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

}  // namespace ms
