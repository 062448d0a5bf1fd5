#pragma once
// ReferenceTree: the contents of the command tree's four reference items (script templates,
// equipment slots, attribute numbers, <$...> variables), read from readable tables that ship in
// a "reference" folder beside the command data files. A missing or bad table gives an empty
// list with a reason, never a partial one; nothing here throws.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

struct ReferenceEntry {
    std::string name;         // the tree item's text, UTF-8
    std::string insert;       // what a double click inserts at the caret, UTF-8 (CR LF line ends)
    std::string explanation;  // shown in the help box when the item is selected, UTF-8
};

inline constexpr int kReferenceTreeCount = 4;
// The tables in the order of the tree's first four items.
inline constexpr std::array<std::string_view, kReferenceTreeCount> kReferenceFiles = {
    "templates.tsv", "equipment.tsv", "attributes.tsv", "constants.tsv"};
inline constexpr std::string_view kReferenceHeader = "name\tinsert\texplanation\tengines";

using ReferenceTrees = std::array<std::vector<ReferenceEntry>, kReferenceTreeCount>;

// Reads one table: "#" lines and blank lines are skipped, then the header line, then rows of
// four tab-separated fields with the escapes of the command sources (\n is a line break, CR LF).
// The engines field lists the set names ("blue" for engine 2, "sky" for engine 3) a row belongs
// to, separated by commas; empty means every engine. *error names the first bad line.
std::vector<ReferenceEntry> readReferenceTable(std::string_view utf8, int engine,
                                               std::string* error = nullptr);

// Reads folder/reference/<file> for each tree; a tree whose table is missing or bad stays empty.
ReferenceTrees loadReferenceTrees(std::string_view folder, int engine);

}  // namespace ms
