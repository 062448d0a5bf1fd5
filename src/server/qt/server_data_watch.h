#pragma once
// ServerDataWatch: the ServerData of one Envir folder, read on a worker thread and read again
// when one of its sources (or the folders they are looked for in) changes on disk. The editor
// judges names against whatever was read last; while nothing is, data() is null.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>

namespace ms {

class ServerData;

class ServerDataWatch : public QObject {
    Q_OBJECT
public:
    explicit ServerDataWatch(QObject* parent = nullptr);
    ~ServerDataWatch() override;

    // The Envir folder (UTF-8) whose data is wanted; empty: none. The same folder again reads
    // nothing.
    void setEnvir(const std::string& envirUtf8);
    const std::string& envir() const { return envir_; }
    std::shared_ptr<const ServerData> data() const { return data_; }
    // True while a read runs or is due.
    bool busy() const { return building_ || again_ || settle_.isActive(); }

    // The Envir folder a file (UTF-8 path) lies in, as `check` finds it: the nearest folder
    // above it named Envir in any letter case; empty when there is none.
    static std::string envirHolding(const std::string& fileUtf8);

signals:
    // data() is new (possibly null).
    void changed();

private:
    void start();
    void finish(std::shared_ptr<const ServerData> data, unsigned generation);
    void watchSources();

    std::string envir_;
    std::shared_ptr<const ServerData> data_;
    QFileSystemWatcher watcher_;
    QTimer settle_;  // a save touches a file several times: one read follows
    std::thread worker_;
    bool building_ = false;
    bool again_ = false;
    unsigned generation_ = 0;
};

}  // namespace ms
