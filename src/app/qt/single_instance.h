#pragma once
// SingleInstance: one main process per user and base folder, on a local socket whose name is
// derived from the program's instance marks, the user and the base folder, in the user's private
// runtime folder. A second process hands its first argument (made absolute) to the running one,
// which restores itself and opens the file in a new tab. A socket left by a crashed process is
// detected (nobody answers) and replaced, so it never keeps the editor from starting.
#include <QObject>

#include <QString>
#include <string>

#include <functional>

class QLocalServer;

namespace ms {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    static QString socketName();  // full path of the socket

    // Asks a running instance to come to the front and open path (may be empty; native bytes, so
    // a name that is not UTF-8 arrives as it is). True when one answered; the caller then ends.
    static bool handOver(const std::string& path, int timeoutMs = 3000);

    // Becomes the running instance. False when another live instance already listens (allowed
    // with "sfdg" = "2") or the socket cannot be made; the program then runs without one.
    bool listen();

signals:
    void raiseRequested();
    void fileHandedOver(const QByteArray& path);  // the native bytes of the path

private:
    void onConnection();

    QLocalServer* server_ = nullptr;
};

}  // namespace ms
