#pragma once
// SingleInstance: one main process per user and base folder, on a local socket whose name is
// derived from the user and the base folder, in the user's private channel folder
// (app/instance_channel.h). A second process hands the files named on its command line (made
// absolute) to the running one, which restores itself and opens each file in a new tab; it sends nothing
// unless the listener runs as the same user. A socket left by a crashed process is detected (nobody answers)
// and replaced, so it never keeps the editor from starting. Without a private folder there is no channel:
// every start runs on its own. On Windows the channel is a named pipe private to the user
// (app/instance_pipe.h) instead of a socket; the lock files stay in the private folder.
#include <QObject>

#include <QString>
#include <string>
#include <vector>

#include <functional>

class QLocalServer;

namespace ms {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // Full path of the socket (on Windows the pipe's name); empty when there is no private folder.
    static QString socketName();
    // The lock file that makes "try to hand over, else become the running instance" one step
    // among simultaneous starts; empty when there is no private folder.
    static QString decisionLockName();

    // Asks a running instance to come to the front and open paths (may be none; native bytes, so
    // a name that is not UTF-8 arrives as it is). True when one answered; the caller then ends.
    static bool handOver(const std::vector<std::string>& paths, int timeoutMs = 3000);

    // Becomes the running instance. False when another live instance already listens (allowed
    // with "sfdg" = "2") or the socket cannot be made; the program then runs without one.
    bool listen();

signals:
    void raiseRequested();
    void fileHandedOver(const QByteArray& path);  // the native bytes of the path, once per file

private:
    void onConnection();

    QLocalServer* server_ = nullptr;
#ifdef Q_OS_WIN
    class PipeListener;
    PipeListener* pipe_ = nullptr;
#endif
};

}  // namespace ms
