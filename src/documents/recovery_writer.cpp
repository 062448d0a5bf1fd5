#include "documents/recovery_writer.h"

namespace ms {

RecoveryWriter::RecoveryWriter(const RecoveryInstance& instance)
    : instance_(instance),
      thread_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RecoveryWriter::write(long id, RecoveryCopy copy) {
    {
        std::lock_guard lock(mutex_);
        pending_[id] = std::move(copy);
    }
    wake_.notify_all();
}

void RecoveryWriter::remove(long id) {
    {
        std::lock_guard lock(mutex_);
        pending_[id] = std::nullopt;
    }
    wake_.notify_all();
}

void RecoveryWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

long RecoveryWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) {
            if (stopping_) return;
            continue;
        }
        auto node = pending_.extract(pending_.begin());
        busy_ = true;
        lock.unlock();
        bool wrote = false;
        if (node.mapped()) wrote = instance_.write(node.key(), *node.mapped(), node.mapped()->text, {});
        else instance_.remove(node.key());
        // The job's text is freed here, off the editing thread too.
        node = {};
        lock.lock();
        busy_ = false;
        if (wrote) ++written_;
        if (pending_.empty()) idle_.notify_all();
    }
}

}  // namespace ms
