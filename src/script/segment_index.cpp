#include "script/segment_index.h"

namespace ms {

LabelUpdate SegmentIndex::recordLabel(const GbkText& label, int line) {
    LabelUpdate update;
    bool found = false;
    // An entry standing on this line: a label edited in place takes over its entry.
    for (size_t i = 0; i < entries_.size(); ++i) {
        SegmentEntry& e = entries_[i];
        if (e.line != line) continue;
        found = true;
        if (e.label == label) continue;
        e.label = label;
        update.textChanged = static_cast<int>(i);
        break;
    }
    // An entry with this text: a label that moved keeps its entry and gets the new line.
    // This runs even after the first loop renamed an entry, so two entries may end up equal;
    // the list keeps showing both, as the user saw them.
    for (size_t i = 0; i < entries_.size(); ++i) {
        SegmentEntry& e = entries_[i];
        if (e.label != label) continue;
        found = true;
        if (e.line == line) continue;
        e.line = line;
        update.lineChanged = static_cast<int>(i);
        break;
    }
    if (!found) {
        entries_.push_back({label, line});
        update.appended = true;
    }
    return update;
}

std::optional<int> SegmentIndex::findLabel(std::string_view text) const {
    for (const SegmentEntry& e : entries_)
        if (e.label == text) return e.line;
    return std::nullopt;
}

int SegmentIndex::findContaining(std::string_view text) const {
    if (text.empty()) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (findText(entries_[i].label, text, 1, true) > 0) return static_cast<int>(i);
    return -1;
}

void SegmentIndex::replaceAll(std::vector<SegmentEntry> entries) { entries_ = std::move(entries); }

const SegmentEntry& SegmentIndex::entry(int i) const {
    static const SegmentEntry kEmpty;
    if (i < 0 || i >= size()) return kEmpty;
    return entries_[static_cast<size_t>(i)];
}

}  // namespace ms
