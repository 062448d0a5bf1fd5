/*
 * Works out the fewest marks and clears between two span sets. mergedSpans turns each side into
 * sorted, disjoint spans, and minus subtracts one such list from another in a single forward pass.
 * spanChanges then returns what is marked but unwanted as clear, and what is wanted but unmarked
 * as mark.
 */
#include "editing/span_changes.h"

#include <algorithm>

namespace ms {

std::vector<Span> mergedSpans(std::vector<Span> spans) {
    std::erase_if(spans, [](const Span& s) { return s.end <= s.start; });
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    merged.reserve(spans.size());
    for (const Span& s : spans) {
        // Using <= joins touching spans too: [0,5) and [5,8) become [0,8).
        if (!merged.empty() && s.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else merged.push_back(s);
    }
    return merged;
}

namespace {

// The parts of `a` that `b` does not cover; both merged.
std::vector<Span> minus(const std::vector<Span>& a, const std::vector<Span>& b) {
    std::vector<Span> out;
    size_t j = 0;
    for (Span s : a) {
        while (j < b.size() && b[j].end <= s.start) ++j;
        for (size_t k = j; k < b.size() && b[k].start < s.end; ++k) {
            // Example: s = [0,10) against [2,4) and [6,12) keeps [0,2) and [4,6); s.start then
            // reaches 12 and the span is used up.
            if (b[k].start > s.start) out.push_back({s.start, b[k].start});
            s.start = std::max(s.start, b[k].end);
            if (s.start >= s.end) break;
        }
        if (s.start < s.end) out.push_back(s);
    }
    return out;
}

}  // namespace

SpanChanges spanChanges(const std::vector<Span>& now, const std::vector<Span>& wanted) {
    const std::vector<Span> have = mergedSpans(now);
    const std::vector<Span> want = mergedSpans(wanted);
    return {minus(have, want), minus(want, have)};
}

}  // namespace ms
