#include "script/segment_index.h"

#include <algorithm>

namespace ms {

void SegmentIndex::addPosition(Positions& list, size_t i) {
    list.insert(std::lower_bound(list.begin(), list.end(), i), i);
}

void SegmentIndex::dropPosition(Positions& list, size_t i) {
    const auto it = std::lower_bound(list.begin(), list.end(), i);
    if (it != list.end() && *it == i) list.erase(it);
}

LabelUpdate SegmentIndex::recordLabel(const GbkText& label, int line) {
    LabelUpdate update;
    bool found = false;
    // An entry standing on this line: a label edited in place takes over its entry.
    if (const auto at = byLine_.find(line); at != byLine_.end()) {
        for (const size_t i : at->second) {
            SegmentEntry& e = entries_[i];
            found = true;
            if (e.label == label) continue;
            dropPosition(byLabel_[e.label], i);
            e.label = label;
            addPosition(byLabel_[label], i);
            update.textChanged = static_cast<int>(i);
            break;
        }
    }
    // An entry with this text: a label that moved keeps its entry and gets the new line.
    // This runs even after the first step renamed an entry, so two entries may end up equal;
    // the list keeps showing both, as the user saw them.
    if (const auto at = byLabel_.find(label); at != byLabel_.end()) {
        for (const size_t i : at->second) {
            SegmentEntry& e = entries_[i];
            found = true;
            if (e.line == line) continue;
            dropPosition(byLine_[e.line], i);
            e.line = line;
            addPosition(byLine_[line], i);
            update.lineChanged = static_cast<int>(i);
            break;
        }
    }
    if (!found) {
        const size_t i = entries_.size();
        entries_.push_back({label, line});
        addPosition(byLine_[line], i);
        addPosition(byLabel_[label], i);
        update.appended = true;
    }
    return update;
}

std::optional<int> SegmentIndex::findLabel(std::string_view text) const {
    const auto at = byLabel_.find(GbkText(text));
    if (at == byLabel_.end() || at->second.empty()) return std::nullopt;
    return entries_[at->second.front()].line;
}

int SegmentIndex::findContaining(std::string_view text) const {
    if (text.empty()) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (findText(entries_[i].label, text, 1, true) > 0) return static_cast<int>(i);
    return -1;
}

void SegmentIndex::replaceAll(std::vector<SegmentEntry> entries) {
    entries_ = std::move(entries);
    byLine_.clear();
    byLabel_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        byLine_[entries_[i].line].push_back(i);
        byLabel_[entries_[i].label].push_back(i);
    }
}

const SegmentEntry& SegmentIndex::entry(int i) const {
    static const SegmentEntry kEmpty;
    if (i < 0 || i >= size()) return kEmpty;
    return entries_[static_cast<size_t>(i)];
}

}  // namespace ms
