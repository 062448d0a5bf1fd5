/*
 * Keeps the ServerData of one Envir folder current. setEnvir drops the old data and starts a read.
 * start runs ServerData::load on a worker thread, and the result returns to this object's thread
 * through a queued call to finish. finish discards a result whose generation is stale, or starts
 * over when another read was asked for meanwhile. Otherwise it publishes the data, watches its
 * sources and emits changed. File-system changes restart the settle timer, whose timeout calls
 * start.
 */
#include "server/qt/server_data_watch.h"

#include <QStringList>

#include <filesystem>

#include "common/utf8_path.h"
#include "server/server_data.h"

namespace ms {

namespace {

// Saves and copies come as bursts of changes; the tables are read once the burst is over.
constexpr int kSettleMs = 300;

QString qtPath(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

ServerDataWatch::ServerDataWatch(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("serverDataWatch"));
    // Each change restarts the running timer, so a burst gives one read kSettleMs after its last
    // change.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &ServerDataWatch::start);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
}

// Waits for a read still running before members go away.
ServerDataWatch::~ServerDataWatch() {
    if (worker_.joinable()) worker_.join();
}

std::string ServerDataWatch::envirHolding(const std::string& fileUtf8) {
    if (fileUtf8.empty()) return {};
    const std::filesystem::path file = pathFromUtf8(fileUtf8);
    for (std::filesystem::path p = file.parent_path(); !p.empty(); p = p.parent_path()) {
        std::string name = utf8FromPath(p.filename());
        // ASCII-only lowercasing, so "ENVIR" and "Envir" both match.
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (name == "envir") return utf8FromPath(p);
        // A root is its own parent; this stops the walk there.
        if (p == p.parent_path()) break;
    }
    return {};
}

void ServerDataWatch::setEnvir(const std::string& envirUtf8) {
    if (envirUtf8 == envir_) return;
    envir_ = envirUtf8;
    // Bumping the generation makes the result of a read already running be thrown away in finish.
    ++generation_;
    settle_.stop();
    // Every watched path is dropped, and watchSources adds the new tree's paths after its first
    // read.
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    if (data_) {
        data_.reset();
        emit changed();  // the last tree's names must not be judged against this one's
    }
    if (!envir_.empty()) start();
}

void ServerDataWatch::start() {
    // A read is running: finish sees again_ and starts a new read instead of publishing.
    if (building_) {
        again_ = true;
        return;
    }
    // A worker that has not been joined yet has already posted its finish; joining it lets the
    // thread object be reused.
    if (worker_.joinable()) worker_.join();
    again_ = false;
    if (envir_.empty()) return;
    building_ = true;
    const unsigned generation = generation_;
    // envir and generation are captured by value, so the worker reads no member while the owning
    // thread may change it.
    worker_ = std::thread([this, envir = envir_, generation] {
        auto data = std::make_shared<const ServerData>(ServerData::load(envir));
        QMetaObject::invokeMethod(
            this, [this, data, generation] { finish(data, generation); }, Qt::QueuedConnection);
    });
}

void ServerDataWatch::finish(std::shared_ptr<const ServerData> data, unsigned generation) {
    building_ = false;
    // The worker has posted this call and is ending, so the join returns promptly.
    if (worker_.joinable()) worker_.join();
    if (generation != generation_ || again_) {
        start();
        return;
    }
    // Reached only for the current generation with no newer request, so data_ always belongs to
    // envir_.
    data_ = std::move(data);
    watchSources();
    emit changed();
}

void ServerDataWatch::watchSources() {
    // The files read, and the folders they lie in: a table written by rename, or a source that
    // was missing and appears, shows only as a change of its folder.
    QStringList files, folders;
    // The Envir folder itself is always watched.
    folders << qtPath(envir_);
    for (const DataSource& s : data_->sources()) {
        const std::filesystem::path p = pathFromUtf8(s.path);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) files << qtPath(s.path);
        else if (std::filesystem::is_directory(p, ec)) folders << qtPath(s.path);
        const std::filesystem::path parent = p.parent_path();
        // Each source's parent folder is watched as well, when it exists.
        if (std::filesystem::is_directory(parent, ec)) folders << qtPath(utf8FromPath(parent));
    }
    folders.removeDuplicates();
    files.removeDuplicates();
    // Only paths not yet watched are added; paths of sources no longer listed stay watched until
    // setEnvir changes the folder.
    const QStringList watchedFiles = watcher_.files(), watchedFolders = watcher_.directories();
    for (const QString& f : files)
        if (!watchedFiles.contains(f)) watcher_.addPath(f);
    for (const QString& f : folders)
        if (!watchedFolders.contains(f)) watcher_.addPath(f);
}

}  // namespace ms
