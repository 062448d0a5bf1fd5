#pragma once
// RecoveryController: keeps a recovery copy of every modified document in this editor's own
// recovery subfolder (documents/recovery_store.h). The first edit after a copy starts a timer of
// kDelayMs; when it fires, the changed documents are copied (the current one straight from the
// editor, around its gap) and handed to a writer thread. A document that is saved, closed or
// reloaded loses its copy at once. When the recovery folder cannot be had safely, nothing is
// written and editing goes on as before.
// A current document of kJournalFrom bytes or more is copied whole once; later writes append
// the edits made since (recovery_journal.h) until they outweigh a quarter of the text, so a
// pause in typing in a 20 MB script costs a few bytes on disk, not a copy of the script. Any
// change the journal could miss (a load into the editor, a switch of documents, a failed write)
// makes the next copy whole.
// Memory written for the first time is slow to come by (thousands of page faults; far worse on
// some virtual machines), so right after a large document is loaded, while the memory its
// decoding just freed is still at hand, a block for its first whole copy is made ready. The
// copy a second and a half after the first key then costs a plain copy, not a stall.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "common/page_buffer.h"
#include "documents/recovery_journal.h"

namespace ms {

class DocumentController;
class EditorControl;
class RecoveryInstance;
class RecoveryWriter;

class RecoveryController : public QObject {
    Q_OBJECT
public:
    // Below 2 s, so the copy is on disk at most 2 s after an edit even with the write's time.
    static constexpr int kDelayMs = 1500;
    static constexpr long kJournalFrom = 1L << 20;

    RecoveryController(DocumentController& documents, EditorControl& editor, QObject* parent);
    ~RecoveryController() override;

    bool active() const;
    // Offers, one by one, the copies left by editors that ended without cleaning up: "是"
    // restores one into a new modified tab, "否" discards it, "取消" keeps it for a later start.
    void offerLeftCopies();
    // Writes every pending copy now and waits for the disk (tests).
    void flushNow();
    // The size of the block made ready for the current document's next whole copy (tests).
    size_t spareCapacity() const { return spare_.capacity(); }
    // True when that block is the memory the load's decoded text was in (tests).
    bool spareIsLoadedText() const { return spare_.madeOfString(); }

private:
    void onEdited();
    void reconcile();
    void writeChanged();
    void onModified(int position, int modificationType, const char* text, int length);
    uint64_t newBase();
    void prepareSpare();
    // The block for a whole copy of this many bytes: the one made ready when it is big enough.
    PageBuffer takeImageBlock(size_t bytes);

    // The edits of the current document since its last whole copy (valid only while nothing
    // has changed it that the edits do not show).
    struct Journal {
        long id = 0;
        uint64_t base = 0;
        bool valid = false;
        long bytes = 0;  // journal bytes written since the whole copy
        std::vector<RecoveryEdit> edits;
    };
    Journal journal_;
    uint64_t nextBase_ = 0;

    DocumentController& documents_;
    EditorControl& editor_;
    QTimer timer_;
    QTimer spareTimer_;  // after a load, once the load's own buffers are freed
    PageBuffer spare_;
    std::set<long> dirty_;   // documents changed since their last copy
    std::set<long> stored_;  // documents with a copy on disk (or queued)
    std::unique_ptr<RecoveryInstance> instance_;
    std::string unavailable_;                 // why there are no recovery copies in this run; told once
    std::unique_ptr<RecoveryWriter> writer_;  // after instance_: it stops before the folder goes
};

}  // namespace ms
