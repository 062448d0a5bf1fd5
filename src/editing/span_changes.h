#pragma once
// Turning one set of marked spans into another with the fewest marks and clears: the editor
// repaints every line a mark or a clear touches, so re-marking what is already marked costs a
// repaint of lines nothing changed on. Spans are half-open [start, end); empty or reversed
// spans are ignored, overlapping and touching ones merge.
#include <vector>

namespace ms {

struct Span {
    long start = 0;
    long end = 0;
    bool operator==(const Span&) const = default;
};

// The spans sorted by start, with empty ones dropped and overlapping or touching ones joined.
std::vector<Span> mergedSpans(std::vector<Span> spans);

struct SpanChanges {
    std::vector<Span> clear;  // marked now, not wanted
    std::vector<Span> mark;   // wanted, not marked now
};

// What turns `now` into `wanted`. Both are taken as they are given, merged first.
SpanChanges spanChanges(const std::vector<Span>& now, const std::vector<Span>& wanted);

}  // namespace ms
