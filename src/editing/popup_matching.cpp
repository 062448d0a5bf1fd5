#include "editing/popup_matching.h"

#include <algorithm>

#include "commands/command_table.h"

namespace ms {

namespace {
inline unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

std::optional<GbkText> popupWord(std::string_view linePrefix) {
    std::vector<GbkText> pieces = splitSeparated(trimLeftBlanks(linePrefix), " ");
    if (pieces.size() != 1) return std::nullopt;
    GbkText word = std::move(pieces.front());
    if (word.size() >= 2 && word[0] == 'H' && word[1] == '.') word.erase(0, 2);
    return word;
}

InitialsMatcher::InitialsMatcher(std::string_view word) : folded_(word), exact_(word.size(), 0) {
    for (size_t i = 0; i < folded_.size();) {
        size_t len = charLength(folded_, i);
        if (len == 2) {
            exact_[i + 1] = 1;  // a trail byte may look like a letter; it is never folded
        } else {
            folded_[i] = static_cast<char>(foldAscii(static_cast<unsigned char>(folded_[i])));
        }
        i += len;
    }
}

bool InitialsMatcher::matches(std::string_view text) const {
    const size_t n = folded_.size();
    if (n == 0) return !text.empty();
    if (text.size() < n) return false;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* w = reinterpret_cast<const unsigned char*>(folded_.data());
    const size_t last = text.size() - n;
    // Candidates are character starts only. Text and word stay in step: where the word has a
    // one-byte character the text must too (a lead byte never folds to an ASCII byte).
    for (size_t i = 0; i <= last;) {
        const unsigned char c = t[i];
        const bool lead = c >= 0x80;
        if ((lead ? c : foldAscii(c)) == w[0]) {
            size_t k = 1;
            for (; k < n; ++k) {
                const unsigned char a = t[i + k];
                if ((exact_[k] ? a : foldAscii(a)) != w[k]) break;
            }
            if (k == n) return true;
        }
        i += (lead && i + 1 < text.size()) ? 2 : 1;
    }
    return false;
}

void collectMatches(const CommandTable& table, std::string_view word, std::vector<int>& matches,
                    std::vector<int32_t>& usage) {
    const InitialsMatcher matcher(word);
    const std::vector<CommandRecord>& records = table.records();
    for (size_t i = 0; i < records.size(); ++i) {
        if (matcher.matches(records[i].initials)) {
            matches.push_back(static_cast<int>(i + 1));
            usage.push_back(records[i].usageCount);
        }
    }
}

void orderByUsage(std::vector<int>& matches, std::vector<int32_t>& usage, size_t count) {
    count = std::min({count, matches.size(), usage.size()});
    // Most tables have no counts yet, or few: skip the sort when nothing is out of order.
    size_t firstRise = 1;
    while (firstRise < count && usage[firstRise] <= usage[firstRise - 1]) ++firstRise;
    if (firstRise >= count) return;
    // A stable sort by descending usage gives exactly the insertion sort's order, without its
    // quadratic cost when thousands of matches carry counts.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return usage[a] > usage[b]; });
    std::vector<int> sortedMatches(count);
    std::vector<int32_t> sortedUsage(count);
    for (size_t i = 0; i < count; ++i) {
        sortedMatches[i] = matches[order[i]];
        sortedUsage[i] = usage[order[i]];
    }
    std::copy(sortedMatches.begin(), sortedMatches.end(), matches.begin());
    std::copy(sortedUsage.begin(), sortedUsage.end(), usage.begin());
}

}  // namespace ms
