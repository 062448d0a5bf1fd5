#pragma once
// Recovery copies of unsaved documents, so a kill, a power cut or a fatal signal loses at most
// the last moments of typing. The copies live in the user's own state folder
// ($XDG_STATE_HOME/mirscript/recovery, else ~/.local/state/mirscript/recovery), which is made
// mode 0700 and refused unless it is a real folder owned by the user with no access for others.
// Each running editor keeps its copies in a subfolder it holds with an exclusive flock on the
// subfolder's "lock" file (on Windows: the file held open without sharing, and the folder is
// %LOCALAPPDATA%\mirscript\recovery); a subfolder whose lock can be taken belongs to an editor that
// ended without cleaning up, and only then may another editor offer, restore or discard its copies.
// Nothing here throws: failures come back as false or empty results with a message.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/disk_stamp.h"
#include "documents/line_ends.h"

namespace ms {

class PageBuffer;

// One document's copy: the text exactly as the editor holds it (UTF-8), the caret (a byte
// position), and what the document knows of its file, so that a restored document saves as any
// other: its absolute path (empty for a document never saved), the encoding it was read as (an
// encodingName()), its line end, and the file as last read or written. A copy with a base
// number other than 0 may be extended by a journal of later edits that names the same base
// (recovery_journal.h); reading a copy applies its journal.
struct RecoveryCopy {
    std::string path;
    std::string encoding;
    long caret = 0;
    std::string text;
    uint64_t base = 0;
    LineEnd lineEnd = LineEnd::CrLf;
    DiskStamp disk;
};

// The copy's file: a header line, fields with their byte length, then the text.
//   mirscript-recovery 2\n path <n>\n <n bytes>\n encoding <n>\n <n bytes>\n lineend <n>\n <n bytes>\n
//   [disk <size> <modified> <hash>\n] caret <c>\n [base <b>\n] text <n>\n <n bytes>
// Copies of the first version (without lineend and disk) are still read: their line end is the
// one most of their lines use, their file stamp unknown.
// textHead + textTail is the text, so an editor can pass the two halves of its gap buffer.
std::string recoveryHeader(const RecoveryCopy& meta, size_t textLength);
// False for anything that is not a whole copy (a torn write, another file), and for a copy whose
// path is not absolute.
bool parseRecoveryCopy(std::string_view bytes, RecoveryCopy& copy);

// The recovery folder for this user, created if needed and checked. Empty with *error when it
// cannot be had safely (then no copy is written anywhere).
std::string recoveryFolder(std::string* error = nullptr);

// This editor's own subfolder, held by its lock for the object's lifetime. The destructor
// removes the subfolder with every copy in it: a clean end leaves nothing to recover.
class RecoveryInstance {
public:
    RecoveryInstance() = default;
    explicit RecoveryInstance(const std::string& recoveryFolder);
    ~RecoveryInstance();
    RecoveryInstance(const RecoveryInstance&) = delete;
    RecoveryInstance& operator=(const RecoveryInstance&) = delete;

    bool valid() const { return lock_ >= 0; }
    const std::string& folder() const { return folder_; }

    // Writes the copy of document `id` (replacing the previous one in one rename). Safe to call
    // from one worker thread while the owner thread does nothing else with this object.
    bool write(long id, const RecoveryCopy& meta, std::string_view textHead, std::string_view textTail,
               std::string* error = nullptr) const;
    // The same from a copy's whole file already laid out in memory (recoveryHeader(), then the
    // text), written unbuffered where the file system allows it. The image's padding is zeroed.
    bool write(long id, PageBuffer& image, std::string* error = nullptr) const;
    // Starts (start: replacing any older journal) or extends the journal of document `id`'s
    // copy with whole batches, and waits until they are on disk. False when they are not.
    bool appendJournal(long id, uint64_t base, std::string_view batches, bool start,
                       std::string* error = nullptr) const;
    // Removes the copy and its journal.
    void remove(long id) const;
    std::string copyPath(long id) const;
    std::string journalPath(long id) const { return copyPath(id) + ".log"; }

private:
    // Writes the copy's file through fill (given the temporary name), then puts it in place.
    bool replaceCopy(long id, const std::function<bool(const std::string&)>& fill, std::string* error) const;

    std::string folder_;
    intptr_t lock_ = -1;  // a file descriptor, or a Windows handle
};

// Copies left by editors that are no longer running, each with the folder it came from. Listing
// takes the lock of every such folder and keeps it until release() or destruction, so two
// editors starting together never offer the same copies.
struct OrphanCopy {
    std::string file;        // the copy's file
    long long modified = 0;  // seconds since the epoch
    RecoveryCopy copy;
};

class OrphanCopies {
public:
    OrphanCopies() = default;
    ~OrphanCopies() { release(); }
    OrphanCopies(const OrphanCopies&) = delete;
    OrphanCopies& operator=(const OrphanCopies&) = delete;

    // Scans recoveryFolder; subfolders still locked by a running editor are left alone.
    void collect(const std::string& recoveryFolder);
    const std::vector<OrphanCopy>& copies() const { return copies_; }
    // Deletes one copy's file (restored or discarded).
    void forget(const OrphanCopy& copy) const;
    // Removes the folders left empty and lets go of the locks.
    void release();

private:
    struct Held {
        std::string folder;
        intptr_t lock;
    };
    std::vector<Held> held_;
    std::vector<OrphanCopy> copies_;
};

}  // namespace ms
