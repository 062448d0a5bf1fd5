/*
 * cutLongRuns changes the style bytes in place. Within the text, a run of one style longer than 24
 * bytes is cut into pieces of about 24 bytes, and 64 is added to the style of every second piece
 * so that neighbouring pieces differ. A piece always ends at the start of a UTF-8 character. A
 * line end restarts the count. Runs of different styles are counted apart. Style 33 and bytes past
 * the text are left as they are.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/style_pieces.h"

namespace ms {
namespace {

// 测 in UTF-8: three bytes.
const std::string kWide = "\xe6\xb5\x8b";

// styles is the input, and cut is what cutLongRuns should leave behind.
struct PieceCase {
    const char* name;
    std::string text;
    std::vector<char> styles;  // wanted, before cutting
    std::vector<char> cut;     // after
};

// Expands (count, style) pairs: {{24,6},{6,70}} gives 24 bytes of style 6 followed by 6 of style
// 70.
std::vector<char> repeat(std::initializer_list<std::pair<size_t, char>> parts) {
    std::vector<char> out;
    for (auto [count, style] : parts) out.insert(out.end(), count, style);
    return out;
}

// Repeats s n times. times(kWide, 10) is 30 bytes.
std::string times(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

class StylePieces : public ::testing::TestWithParam<PieceCase> {};

// The styles are copied first because cutLongRuns rewrites its argument.
TEST_P(StylePieces, CutRunsLongerThanAPiece) {
    std::vector<char> styles = GetParam().styles;
    cutLongRuns(GetParam().text, styles);
    EXPECT_EQ(styles, GetParam().cut);
}

// Example: 23 bytes of 'a' then 3 wide characters make 32 bytes. The first piece would end inside
// a character at byte 24, so it takes the whole character and ends at 26, and the remaining 6
// bytes get style 70.
INSTANTIATE_TEST_SUITE_P(
    Runs, StylePieces,
    ::testing::Values(
        PieceCase{"ShortRunKept", std::string(24, 'a'), repeat({{24, 6}}), repeat({{24, 6}})},
        PieceCase{"LongRunAlternates", std::string(60, 'a'), repeat({{60, 6}}),
                  repeat({{24, 6}, {24, 6 + 64}, {12, 6}})},
        PieceCase{"PlainTextToo", std::string(30, 'a'), repeat({{30, 0}}), repeat({{24, 0}, {6, 64}})},
        // Eight wide characters are 24 bytes; a ninth starts the next piece.
        PieceCase{"WideCharactersStayWhole", times(kWide, 10), repeat({{30, 6}}), repeat({{24, 6}, {6, 70}})},
        // 23 bytes, then a wide character that crosses the piece length: the piece takes it whole.
        PieceCase{"PieceEndsAtACharacterStart", std::string(23, 'a') + times(kWide, 3), repeat({{32, 6}}),
                  repeat({{26, 6}, {6, 70}})},
        PieceCase{"LineEndRestartsTheCount", std::string(20, 'a') + "\r\n" + std::string(20, 'b'),
                  repeat({{42, 6}}), repeat({{42, 6}})},
        PieceCase{"RunsOfOtherStylesCountApart", std::string(40, 'a'), repeat({{20, 9}, {20, 6}}),
                  repeat({{20, 9}, {20, 6}})},
        PieceCase{"EditorStylesLeftAlone", std::string(40, 'a'), repeat({{40, 33}}), repeat({{40, 33}})},
        PieceCase{"StylesPastTheTextLeftAlone", std::string(10, 'a'), repeat({{40, 6}}), repeat({{40, 6}})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ms
