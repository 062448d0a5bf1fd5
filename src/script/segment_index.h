#pragma once
// SegmentIndex: the labels ("[@...]" lines) the editor has seen, each with the 0-based editor
// line it was last seen on, in the order they were first seen. One index serves the whole
// program. The refresh pass only adds and updates entries; replaceAll is the only way to drop
// any. Positions handed out are 0-based entry numbers; an out-of-range number reads as empty.
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

struct SegmentEntry {
    GbkText label;  // the label line with its blanks trimmed
    int line = 0;   // 0-based editor line

    bool operator==(const SegmentEntry&) const = default;
};

// What recordLabel changed, so a list widget mirroring the index can follow: entry numbers
// (0-based) whose text and whose line changed, and whether an entry was appended at the end.
struct LabelUpdate {
    int textChanged = -1;
    int lineChanged = -1;
    bool appended = false;

    bool changedAnything() const { return textChanged >= 0 || lineChanged >= 0 || appended; }
};

class SegmentIndex {
public:
    // Records a label seen on line n. An entry already on line n takes the new text; an entry
    // with the same text takes the new line; a label matching neither is appended.
    LabelUpdate recordLabel(const GbkText& label, int line);

    // Line of the first entry whose label equals text byte for byte.
    std::optional<int> findLabel(std::string_view text) const;

    // First entry whose label contains text, ASCII letters compared without case; -1 if none
    // or when text is empty.
    int findContaining(std::string_view text) const;

    // Empties the index and appends the pairs in order.
    void replaceAll(std::vector<SegmentEntry> entries);
    void clear() { replaceAll({}); }

    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    const SegmentEntry& entry(int i) const;
    const std::vector<SegmentEntry>& entries() const { return entries_; }

private:
    // Entry numbers by line and by label, each list ascending: the refresh pass records the
    // labels of every screen it shows, and a scan of every entry per label made each refresh
    // near the end of a script with tens of thousands of labels cost milliseconds.
    using Positions = std::vector<size_t>;
    static void addPosition(Positions& list, size_t i);
    static void dropPosition(Positions& list, size_t i);
    std::vector<SegmentEntry> entries_;
    std::unordered_map<int, Positions> byLine_;
    std::unordered_map<GbkText, Positions> byLabel_;
};

}  // namespace ms
