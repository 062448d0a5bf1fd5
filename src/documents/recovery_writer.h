#pragma once
// RecoveryWriter: writes and removes recovery copies on its own thread, so even a copy of a
// 20 MB document never holds up the thread that edits. Requests for the same document are
// folded: only the newest one is carried out, and a removal is never overtaken by an older
// write. The destructor finishes what is queued, then stops the thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/page_buffer.h"
#include "documents/recovery_store.h"

namespace ms {

class RecoveryWriter {
public:
    explicit RecoveryWriter(const RecoveryInstance& instance);
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // copy.text is the whole text, moved in (the caller's only copy of it).
    void write(long id, RecoveryCopy copy);
    // The same with the copy's whole file already laid out (header and text); meta gives the
    // base the journal checks against, its text is not used.
    void write(long id, RecoveryCopy meta, PageBuffer image);
    // Appends batches to the journal of the copy with this base (a copy written by write() with
    // copy.base == base); the first batches after that write start the journal.
    void appendJournal(long id, uint64_t base, std::string batches);
    void remove(long id);
    // Blocks until everything queued so far is on disk (tests, and the moment before an exit).
    void flush();
    // Writes done since creation, whole copies and journal batches (for tests and benchmarks).
    long written() const;
    // True when the last write for the document failed, so what is on disk is older than the
    // journal would assume: the next copy must be whole.
    bool wholeCopyNeeded(long id) const;

private:
    void run();

    const RecoveryInstance& instance_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // What is queued for one document, carried out in this order: removal or full copy, then
    // the journal batches that followed it.
    struct Request {
        bool remove = false;
        std::optional<RecoveryCopy> copy;
        PageBuffer image;  // the copy's file, when fromImage
        bool fromImage = false;
        uint64_t journalBase = 0;
        std::string batches;
    };
    std::map<long, Request> pending_;
    std::map<long, uint64_t> journalStarted_;
    std::map<long, bool> failed_;  // worker thread only: base of each journal begun
    bool busy_ = false;
    bool stopping_ = false;
    long written_ = 0;
    std::thread thread_;
};

}  // namespace ms
