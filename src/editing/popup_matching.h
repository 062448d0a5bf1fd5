#pragma once
// Finding what the command popup offers: the word typed at the start of a line, and the
// commands whose pinyin initials contain it. Pure functions over GBK text; any input is valid.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

class CommandTable;

// The word of a line prefix (text from line start to caret): leading blanks removed, then it
// must be exactly one piece when split at " "; a leading "H." is dropped. No word (empty
// prefix, or more than one piece) gives nullopt, which hides the popup.
std::optional<GbkText> popupWord(std::string_view linePrefix);

// A word folded for matching: ASCII letters upper-cased, two-byte characters kept whole.
class InitialsMatcher {
public:
    explicit InitialsMatcher(std::string_view word);
    // True when the word occurs in initials at a character start, ignoring ASCII case. An empty
    // word occurs in every non-empty text and in no empty one.
    bool matches(std::string_view initials) const;

private:
    GbkText folded_;
    std::vector<unsigned char> exact_;  // per byte of folded_: the trail byte of a two-byte character
};

// Appends to matches (1-based record numbers) and usage (their counts) every record of the
// table whose initials contain word, in table order.
void collectMatches(const CommandTable& table, std::string_view word, std::vector<int>& matches,
                    std::vector<int32_t>& usage);

// Orders matches by usage, highest first, keeping the original order among equal usage: the
// result of the insertion sort that moves an entry forward while its usage is strictly greater.
// Both lists must have the same length; the first count entries are ordered.
void orderByUsage(std::vector<int>& matches, std::vector<int32_t>& usage, size_t count);

}  // namespace ms
