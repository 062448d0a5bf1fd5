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

InitialsMatcher::InitialsMatcher(std::string_view word)
    : folded_(word),
      exact_(word.size(), 0) {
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
    // thousands of matches carry counts: a counting sort when the counts span a small range (the
    // usual case), else an LSD radix sort on a key that ascends as usage descends.
    struct Entry {
        uint32_t key;
        int match;
    };
    thread_local std::vector<Entry> a, b;
    thread_local std::vector<uint32_t> histogram;
    a.resize(count);
    b.resize(count);
    const auto [lowest, highest] =
        std::minmax_element(usage.begin(), usage.begin() + static_cast<std::ptrdiff_t>(count));
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(*highest) - *lowest);
    for (size_t i = 0; i < count; ++i)
        a[i] = {static_cast<uint32_t>(static_cast<int64_t>(*highest) - usage[i]), matches[i]};
    const uint32_t kSmallSpan = 1u << 16;
    // One stable counting pass over the digit (key >> shift) & mask, whose values are below buckets.
    auto pass = [&](int shift, uint32_t mask, size_t buckets) {
        histogram.assign(buckets + 1, 0u);
        for (const Entry& e : a) ++histogram[((e.key >> shift) & mask) + 1];
        if (histogram[((a[0].key >> shift) & mask) + 1] == count) return;  // one digit for all
        for (size_t d = 1; d < histogram.size(); ++d) histogram[d] += histogram[d - 1];
        for (const Entry& e : a) b[histogram[(e.key >> shift) & mask]++] = e;
        a.swap(b);
    };
    if (span < kSmallSpan) {
        pass(0, ~0u, static_cast<size_t>(span) + 1);  // every key is at most span: its own digit
    } else {
        for (int shift = 0; shift < 32; shift += 11) pass(shift, (1u << 11) - 1, 1u << 11);
    }
    const int32_t top = *highest;
    for (size_t i = 0; i < count; ++i) {
        matches[i] = a[i].match;
        usage[i] = static_cast<int32_t>(static_cast<int64_t>(top) - a[i].key);
    }
}

}  // namespace ms
