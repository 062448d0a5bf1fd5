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
    // A stable sort by descending usage gives exactly the order of the insertion sort that moves
    // an entry forward while its usage is strictly greater, without its quadratic cost when
    // thousands of matches carry counts. LSD radix sort on a key that ascends as usage descends;
    // a pass whose digit is the same for every entry is skipped (small counts need one pass).
    struct Entry {
        uint32_t key;
        int match;
    };
    std::vector<Entry> a(count), b(count);
    for (size_t i = 0; i < count; ++i) a[i] = {~(static_cast<uint32_t>(usage[i]) ^ 0x80000000u), matches[i]};
    constexpr int kBits = 11;
    constexpr uint32_t kMask = (1u << kBits) - 1;
    std::vector<uint32_t> histogram(kMask + 2);
    for (int shift = 0; shift < 32; shift += kBits) {
        std::fill(histogram.begin(), histogram.end(), 0u);
        for (const Entry& e : a) ++histogram[((e.key >> shift) & kMask) + 1];
        if (histogram[((a[0].key >> shift) & kMask) + 1] == count) continue;
        for (size_t d = 1; d < histogram.size(); ++d) histogram[d] += histogram[d - 1];
        for (const Entry& e : a) b[histogram[(e.key >> shift) & kMask]++] = e;
        a.swap(b);
    }
    for (size_t i = 0; i < count; ++i) {
        matches[i] = a[i].match;
        usage[i] = static_cast<int32_t>(~a[i].key ^ 0x80000000u);
    }
}

}  // namespace ms
