#pragma once
// DocumentSet: the open documents, numbered 1..count() like their tabs (tab 0 is the file
// browser). Document 1 always exists and cannot be removed, so the set is never empty. An
// index outside 1..count() is a programming error: at() then answers a shared empty entry.
// While a run (a whole-script conversion) holds the current document, that document stays
// current, open and unreplaced; files handed over meanwhile wait and come out of endRun().
#include <string>
#include <vector>

#include "common/file_text.h"
#include "documents/disk_stamp.h"
#include "documents/line_ends.h"

namespace ms {

struct ViewState {
    long selectionStart = 0;  // UTF-8 byte positions
    long selectionEnd = 0;
    int firstVisibleLine = 0;  // 0-based
};

struct DocumentEntry {
    bool saved = true;                // false once the text changed since creation, load or save
    std::string path;                 // UTF-8, empty for a document never opened or saved
    ViewState view;                   // stored when the document stops being current
    std::string text;                 // UTF-8 text while the document is not current; empty while it is,
                                      // because the editor then holds the live text
    FileEncoding encoding;            // what the file was read as; saves write GBK unless keepEncoding
    bool encodingAsked = false;       // the user chose between GBK and encoding for this document
    bool keepEncoding = false;        // saves write encoding instead of GBK
    DiskStamp disk;                   // the file as last read or written
    LineEnd lineEnd = LineEnd::CrLf;  // what Enter inserts: the kind the loaded text mostly used
    long id = 0;                      // set by DocumentSet, never reused within it (names a recovery copy)
};

class DocumentSet {
public:
    DocumentSet();

    int count() const { return static_cast<int>(entries_.size()); }
    bool valid(int i) const { return i >= 1 && i <= count(); }
    int current() const { return current_; }
    void setCurrent(int i);  // ignored when i is not a document

    DocumentEntry& at(int i);
    const DocumentEntry& at(int i) const;
    DocumentEntry& currentEntry() { return at(current_); }

    int append(DocumentEntry entry);  // returns the new document's number; gives it a fresh id
    int indexOfId(long id) const;     // 0 when no document has that id
    // Removes document i (2..count()); current moves with the documents after it and becomes
    // i - 1 when it was i. False for document 1 or an index out of range.
    bool remove(int i);
    // Makes document i an empty new document under a fresh id (closing document 1, which cannot
    // be removed). False for an index out of range.
    bool reset(int i);

    // The tab and close rules. Tab 0 (the browser page) can always be shown; a document can be
    // switched to when it exists and no run holds the current one.
    bool maySwitchTo(int tab) const;
    bool mayClose(int i) const;                             // 2..count(), and no run in progress
    bool mayReplaceCurrent() const { return !runActive_; }  // a load into the current document

    void beginRun() { runActive_ = true; }
    bool runActive() const { return runActive_; }
    // Keeps a file handed over during a run; false (nothing kept) when no run is in progress.
    bool deferOpen(const std::string& path);
    // Ends the run; answers the files handed over during it, oldest first, and forgets them.
    std::vector<std::string> endRun();

private:
    std::vector<DocumentEntry> entries_;
    int current_ = 1;
    long nextId_ = 1;
    bool runActive_ = false;
    std::vector<std::string> deferred_;
};

}  // namespace ms
