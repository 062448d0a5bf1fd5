#pragma once
// RecoveryWriter: writes and removes recovery copies on its own thread, so even a copy of a
// 20 MB document never holds up the thread that edits. Requests for the same document are
// folded: only the newest one is carried out, and a removal is never overtaken by an older
// write. The destructor finishes what is queued, then stops the thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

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
    void remove(long id);
    // Blocks until everything queued so far is on disk (tests, and the moment before an exit).
    void flush();
    // Writes done since creation (for tests and benchmarks).
    long written() const;

private:
    void run();

    const RecoveryInstance& instance_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<long, std::optional<RecoveryCopy>> pending_;  // nullopt: remove
    bool busy_ = false;
    bool stopping_ = false;
    long written_ = 0;
    std::thread thread_;
};

}  // namespace ms
