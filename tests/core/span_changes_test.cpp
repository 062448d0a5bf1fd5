/*
 * spanChanges compares the spans now marked with the spans wanted, and returns the spans to clear
 * and the spans to mark. Per the rows, spans act as half-open begin,end pairs: growing {2,5} to
 * {2,7} marks only {5,7}. Wanted spans are merged when they overlap or touch, and their order does
 * not matter. Empty or reversed spans are dropped, and unchanged parts are left out of both lists.
 */
#include "editing/span_changes.h"

#include <gtest/gtest.h>

namespace ms {
namespace {

using Spans = std::vector<Span>;

// clear and mark are the expected results, in ascending order.
struct Row {
    const char* name;
    Spans now;
    Spans wanted;
    Spans clear;
    Spans mark;
};

// Trace of the moving row: {2,5} becomes {4,8}. The shared {4,5} is kept, so only {2,4} is cleared
// and only {5,8} is marked.
TEST(SpanChanges, TurnsWhatIsMarkedIntoWhatIsWanted) {
    const Row rows[] = {
        {"same spans touch nothing", {{2, 5}, {9, 12}}, {{9, 12}, {2, 5}}, {}, {}},
        {"nothing marked, nothing wanted", {}, {}, {}, {}},
        {"new span", {{2, 5}}, {{2, 5}, {7, 8}}, {}, {{7, 8}}},
        {"span gone", {{2, 5}, {7, 8}}, {{7, 8}}, {{2, 5}}, {}},
        {"span grows at its end", {{2, 5}}, {{2, 7}}, {}, {{5, 7}}},
        {"span shrinks from both sides", {{2, 9}}, {{4, 6}}, {{2, 4}, {6, 9}}, {}},
        {"span moves across another's place", {{2, 5}}, {{4, 8}}, {{2, 4}}, {{5, 8}}},
        {"wanted spans that overlap or touch count once", {{2, 8}}, {{2, 5}, {4, 6}, {6, 8}}, {}, {}},
        {"empty and reversed spans are no spans", {{3, 3}}, {{5, 4}, {6, 6}}, {}, {}},
        {"one wide span over several",
         {{1, 2}, {4, 5}, {7, 8}},
         {{0, 9}},
         {},
         {{0, 1}, {2, 4}, {5, 7}, {8, 9}}},
        {"several wanted inside one marked", {{0, 9}}, {{1, 2}, {4, 5}}, {{0, 1}, {2, 4}, {5, 9}}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SpanChanges c = spanChanges(r.now, r.wanted);
        EXPECT_EQ(c.clear, r.clear);
        EXPECT_EQ(c.mark, r.mark);
    }
}

}  // namespace
}  // namespace ms
