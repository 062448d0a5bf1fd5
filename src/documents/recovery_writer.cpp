/*
 * Queues recovery work per document id and carries it out on one worker thread, so the editing
 * thread only fills a map under the mutex and signals. Each request replaces or merges with
 * whatever is still queued for that id. The worker takes one id at a time, unlocks while it writes
 * through the RecoveryInstance, then records the outcome in written_ and failed_. flush() and the
 * destructor both wait on that loop: flush until the map is empty and no job runs, the destructor
 * until the loop returns.
 */
#include "documents/recovery_writer.h"

namespace ms {

RecoveryWriter::RecoveryWriter(const RecoveryInstance& instance)
    : instance_(instance),
      thread_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        // run() returns only once pending_ is empty, so everything queued before this is still
        // carried out before join().
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RecoveryWriter::write(long id, RecoveryCopy copy) {
    {
        std::lock_guard lock(mutex_);
        Request& r = pending_[id];
        // A whole copy replaces everything still queued for the id, including journal batches,
        // which were recorded against an older base.
        r = Request{};
        r.copy = std::move(copy);
    }
    wake_.notify_all();
}

void RecoveryWriter::write(long id, RecoveryCopy meta, PageBuffer image) {
    // Only the image is written, so the unused text is freed now rather than carried through the
    // queue.
    meta.text.clear();
    {
        std::lock_guard lock(mutex_);
        Request& r = pending_[id];
        r = Request{};
        r.copy = std::move(meta);
        r.image = std::move(image);
        r.fromImage = true;
    }
    wake_.notify_all();
}

void RecoveryWriter::remove(long id) {
    {
        std::lock_guard lock(mutex_);
        Request& r = pending_[id];
        r = Request{};
        r.remove = true;
    }
    wake_.notify_all();
}

void RecoveryWriter::appendJournal(long id, uint64_t base, std::string batches) {
    if (batches.empty()) return;
    {
        std::lock_guard lock(mutex_);
        Request& r = pending_[id];
        if (r.remove) return;  // the document's copy is going
        // Batches for a new base start over; e.g. queued base-3 batches are dropped when base-4
        // batches arrive.
        if (r.journalBase != base) r.batches.clear();
        r.journalBase = base;
        r.batches += batches;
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

bool RecoveryWriter::wholeCopyNeeded(long id) const {
    std::lock_guard lock(mutex_);
    const auto it = failed_.find(id);
    return it != failed_.end() && it->second;
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) {
            if (stopping_) return;
            continue;
        }
        // Extracting the entry lets callers queue a fresh request for the same id while this one
        // is written without the lock.
        auto node = pending_.extract(pending_.begin());
        busy_ = true;
        lock.unlock();
        bool wrote = false;
        bool failed = false;
        Request& r = node.mapped();
        if (r.remove) {
            instance_.remove(node.key());
            journalStarted_.erase(node.key());
        } else if (r.copy) {
            wrote = r.fromImage ? instance_.write(node.key(), r.image)
                                : instance_.write(node.key(), *r.copy, r.copy->text, {});
            failed = !wrote;
            journalStarted_.erase(node.key());
        }
        if (!r.batches.empty()) {
            // Batches only extend the copy they were recorded against; a failed write leaves the
            // older copy, which they do not fit, so they are dropped and the next copy is whole.
            const bool start =
                journalStarted_.count(node.key()) == 0 || journalStarted_[node.key()] != r.journalBase;
            // Without a copy in the job, batches extend whatever the earlier run left on disk.
            if ((!r.copy || (wrote && r.copy->base == r.journalBase)) &&
                instance_.appendJournal(node.key(), r.journalBase, r.batches, start)) {
                journalStarted_[node.key()] = r.journalBase;
                wrote = true;
            } else {
                failed = true;
            }
        }
        const long id = node.key();
        const bool removed = r.remove;
        // The job's text is freed here, off the editing thread too.
        node = {};
        lock.lock();
        busy_ = false;
        if (wrote) ++written_;
        if (removed) failed_.erase(id);
        else failed_[id] = failed;
        // flush() waits on idle_; busy_ is already false here, so its condition can hold.
        if (pending_.empty()) idle_.notify_all();
    }
}

}  // namespace ms
