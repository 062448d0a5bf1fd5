/*
 * styleChanges compares the held style bytes with the wanted ones and returns runs of start,
 * length and style. The runs cover only the bytes that differ, and neighbouring differing bytes
 * with the same wanted style join into one run. When the lengths are unequal, only the shorter
 * length is compared.
 */
#include "editing/style_changes.h"

#include <gtest/gtest.h>

#include <string>

namespace ms {
namespace {

// Turns each character of the string into one style byte.
std::vector<char> styles(const std::string& s) { return {s.begin(), s.end()}; }

// In the broken row, "0100" against "1111" already has byte 1 right, so the runs are {0,1} and
// {2,2}. In the unequal row, only the first two bytes are compared, so only byte 1 differs.
TEST(StyleChanges, RestylesOnlyTheBytesThatDiffer) {
    struct Row {
        const char* name;
        std::string held, wanted;
        std::vector<StyleRun> runs;
    };
    const Row rows[] = {
        {"all as wanted", "0011220", "0011220", {}},
        {"empty range", "", "", {}},
        {"one new byte inside a long block", "5550555", "5555555", {{3, 1, '5'}}},
        {"block grows at its end", "5550000", "5555500", {{3, 2, '5'}}},
        {"block ends early", "5555500", "5550000", {{3, 2, '0'}}},
        {"neighbouring changes of two styles", "0000", "1122", {{0, 2, '1'}, {2, 2, '2'}}},
        {"changes apart", "010010", "000000", {{1, 1, '0'}, {4, 1, '0'}}},
        {"a wanted run broken by a byte already right", "0100", "1111", {{0, 1, '1'}, {2, 2, '1'}}},
        {"ranges of unequal length compare the shorter", "00", "0111", {{1, 1, '1'}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(styleChanges(styles(r.held), styles(r.wanted)), r.runs);
    }
}

}  // namespace
}  // namespace ms
