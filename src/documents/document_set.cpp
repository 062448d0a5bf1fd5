/*
 * Keeps the documents in a vector where each position plus one is the tab number, and hands out
 * ids from a counter that only increases. A run flag limits switching, closing and replacing, and
 * queues handed-over files until endRun.
 */
#include "documents/document_set.h"

namespace ms {

namespace {
// Reset on every call so that writes through an invalid index never carry over to the next such
// call. All callers share this one entry.
DocumentEntry& scratch() {
    static DocumentEntry entry;
    entry = DocumentEntry{};
    return entry;
}
}  // namespace

DocumentSet::DocumentSet() {
    entries_.emplace_back();
    entries_.back().id = nextId_++;
}

int DocumentSet::indexOfId(long id) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return static_cast<int>(i + 1);
    return 0;
}

void DocumentSet::setCurrent(int i) {
    if (valid(i)) current_ = i;
}

DocumentEntry& DocumentSet::at(int i) { return valid(i) ? entries_[static_cast<size_t>(i - 1)] : scratch(); }

const DocumentEntry& DocumentSet::at(int i) const {
    return valid(i) ? entries_[static_cast<size_t>(i - 1)] : scratch();
}

int DocumentSet::append(DocumentEntry entry) {
    entries_.push_back(std::move(entry));
    entries_.back().id = nextId_++;
    return count();
}

bool DocumentSet::remove(int i) {
    if (i < 2 || i > count()) return false;
    entries_.erase(entries_.begin() + (i - 1));
    // Removing current document 3 makes 2 current. Removing 2 while 4 is current makes 3 current,
    // so the same document stays selected.
    if (current_ == i) current_ = i - 1;
    else if (current_ > i) --current_;
    return true;
}

bool DocumentSet::reset(int i) {
    if (!valid(i)) return false;
    entries_[static_cast<size_t>(i - 1)] = DocumentEntry{};
    entries_[static_cast<size_t>(i - 1)].id = nextId_++;
    return true;
}

bool DocumentSet::maySwitchTo(int tab) const {
    if (tab == 0) return true;
    return valid(tab) && (!runActive_ || tab == current_);
}

bool DocumentSet::mayClose(int i) const { return i >= 2 && valid(i) && !runActive_; }

bool DocumentSet::deferOpen(const std::string& path) {
    if (!runActive_) return false;
    deferred_.push_back(path);
    return true;
}

std::vector<std::string> DocumentSet::endRun() {
    runActive_ = false;
    std::vector<std::string> handed;
    handed.swap(deferred_);
    return handed;
}

}  // namespace ms
