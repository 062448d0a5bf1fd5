// NPC dialog layout: line cutting, every tag rule in its order, x advances and line positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "preview/dialog_layout.h"
#include "preview/game_palette.h"

namespace ms {
namespace {

const std::string kHello = "\xc4\xe3\xba\xc3";            // 你好
const std::string kBye = "\xd4\xd9\xbc\xfb";              // 再见
const std::string kLine1 = "\xb5\xda\xd2\xbb\xd0\xd0";    // 第一行
const std::string kLine2 = "\xb5\xda\xb6\xfe\xd0\xd0";    // 第二行
const std::string kOk = "\xc8\xb7\xb6\xa8";               // 确定
const std::string kAttack = "\xb9\xa5\xbb\xf7";           // 攻击
const std::string kWords = "\xce\xc4\xd7\xd6";            // 文字
const std::string kRed = "\xba\xec\xc9\xab";              // 红色
const std::string kVariable = "\xb1\xe4\xc1\xbf";         // 变量
const std::string kConstant = "\xb3\xa3\xc1\xbf";         // 常量
const std::string kWide = "\xa1\xa1";                     // full-width space
const std::string k249Wide = "\xa3\xb2\xa3\xb4\xa3\xb9";  // ２４９

// One run as "kind x,y text colours name", with VM / BM standing for the marker bytes.
std::string describe(const DialogRun& r) {
    std::string s = std::string(dialogRunKindName(r.kind)) + " " + std::to_string(r.x) + "," +
                    std::to_string(r.y) + " " + r.text;
    for (RgbColour c : r.colours) {
        char buf[8];
        // %06X prints the colour as six uppercase hex digits, matching the expected strings.
        std::snprintf(buf, sizeof buf, "%06X", c);
        s += std::string(" ") + buf;
    }
    std::string name = r.name;
    for (auto [marker, tag] : {std::pair{ButtonMarker, "BM"}, std::pair{VariableMarker, "VM"}})
        for (size_t p; (p = name.find(marker)) != std::string::npos;) name.replace(p, marker.size(), tag);
    if (!name.empty()) s += " name=" + name;
    return s;
}

// engine chooses which tag rules apply. runs lists each expected run in the form describe writes.
struct LayoutCase {
    const char* name;
    std::string text;
    int engine;
    std::vector<std::string> runs;
};

// Per the rows below, kSky reads SCOLOR and AUTOCOLOR tags, kBlue reads COLOR tags, and engine 1
// reads neither, so a tag another engine would read shows as a red unknown tag.
constexpr int kSky = 3, kBlue = 2;

// Traced with default metrics: the first line sits at y 25 and the next at 38. x advances 6 per
// byte, so "abc" moves 18 and a two-character GBK word moves 24. A variable or constant marker
// also advances 24. A tag holding both $ and /@ is a button, whose name joins the marker, the
// label, the marker again and the target.
const LayoutCase kCases[] = {
    {"EmptyTextGivesNoRuns", "", kSky, {}},
    {"VariableMarkerBetweenTexts",
     kHello + "<$STR(S1)>" + kBye,
     kSky,
     {"text 0,25 " + kHello + " FFFFFF", "picture 24,25 " + kVariable + " C06000 name=VM",
      "text 48,25 " + kBye + " FFFFFF"}},
    {"BackslashBreaksLines",
     kLine1 + "\\" + kLine2,
     kSky,
     {"text 0,25 " + kLine1 + " FFFFFF", "text 0,38 " + kLine2 + " FFFFFF"}},
    {"FinalBackslashAddsNoLine", kLine1 + "\\", kSky, {"text 0,25 " + kLine1 + " FFFFFF"}},
    {"LeadingBackslashGivesEmptyLine",
     "\\" + kLine2,
     kSky,
     {"text 0,25  FFFFFF", "text 0,38 " + kLine2 + " FFFFFF"}},
    {"CrLfNeverBreaksALine", kHello + "\r\n" + kBye, kSky, {"text 0,25 " + kHello + kBye + " FFFFFF"}},
    {"LoneLfStaysText", "a\nb\r", kSky, {"text 0,25 a\nb\r FFFFFF"}},
    {"BackslashAsTrailByteIsText", "\x81\\a", kSky, {"text 0,25 \x81\\a FFFFFF"}},
    {"AngleAsTrailByteIsText", "\x81<b>", kSky, {"text 0,25 \x81<b> FFFFFF"}},
    {"Button",
     "<" + kOk + "/@main>x",
     kSky,
     {"picture 0,25 " + kOk + " FFFF00 name=BM" + kOk + "BM@main", "text 24,25 x FFFFFF"}},
    {"ButtonBeforeVariable", "<$STR(A)/@next>", kSky, {"picture 0,25 $STR(A) FFFF00 name=BM$STR(A)BM@next"}},
    {"VariableIgnoresCase", "<$human(x)>", kSky, {"picture 0,25 " + kVariable + " C06000 name=VM"}},
    {"ConstantMarker",
     "<$USERNAME>a",
     kSky,
     {"picture 0,25 " + kConstant + " C06000 name=VM", "text 24,25 a FFFFFF"}},
    {"UnknownTagIsRed", "<abc>d", kSky, {"text 0,25 abc FF0000", "text 18,25 d FFFFFF"}},
    {"EmptyTagGivesNoRun", "<>", kSky, {}},
    {"UnclosedTagIsText", "a<b", kSky, {"text 0,25 a FFFFFF", "text 6,25 <b FFFFFF"}},
    {"UnclosedAfterTag",
     "<a>b<c",
     kSky,
     {"text 0,25 a FF0000", "text 6,25 b FFFFFF", "text 12,25 <c FFFFFF"}},
    {"AutoColourCycles",
     "<" + kAttack + "/AUTOCOLOR=249 250>x",
     kSky,
     {"animation 0,25 " + kAttack + " FF0000 00FF00", "text 24,25 x FFFFFF"}},
    {"AutoColourOneItem",
     "<" + kAttack + "/AUTOCOLOR=249>x",
     kSky,
     {"text 0,25 " + kAttack + " FF0000", "text 24,25 x FFFFFF"}},
    {"AutoColourNoItems",
     "<" + kAttack + "/AUTOCOLOR= " + kWide + ">x",
     kSky,
     {"empty 0,25 " + kAttack, "text 24,25 x FFFFFF"}},
    {"AutoColourDoubleSpaceIsZero",
     "<a/autocolor=249  250>",
     kSky,
     {"animation 0,25 a FF0000 000000 00FF00"}},
    {"SColourOutOfRangeIsWhite", "<" + kWords + "/SCOLOR=300>", kSky, {"text 0,25 " + kWords + " FFFFFF"}},
    {"SColourIgnoresCase", "<" + kWords + "/scolor=249>", kSky, {"text 0,25 " + kWords + " FF0000"}},
    {"SColourNegativeIsWhite", "<a/SCOLOR=-5>", kSky, {"text 0,25 a FFFFFF"}},
    {"SColourFullWidthDigits", "<a/SCOLOR=" + k249Wide + ">", kSky, {"text 0,25 a FF0000"}},
    {"BlueColourTagIsPink",
     "<COLOR=255 " + kRed + ">x",
     kBlue,
     {"text 0,25 " + kRed + " FF80C0", "text 24,25 x FFFFFF"}},
    {"BlueColourWithoutSpaceIsRed", "<COLOR=255>", kBlue, {"text 0,25 COLOR=255 FF0000"}},
    {"BlueIgnoresSkyTags", "<a/SCOLOR=249>", kBlue, {"text 0,25 a/SCOLOR=249 FF0000"}},
    {"SkyIgnoresBlueColour", "<COLOR=255 " + kRed + ">", kSky, {"text 0,25 COLOR=255 " + kRed + " FF0000"}},
    {"OtherEngineReadsNoColours", "<a/AUTOCOLOR=249>", 1, {"text 0,25 a/AUTOCOLOR=249 FF0000"}},
    {"LeadingBlanksRemovedTabKept",
     kWide + kWide + " " + kHello + "\\\t" + kBye,
     kSky,
     {"text 0,25 " + kHello + " FFFFFF", "text 0,38 \t" + kBye + " FFFFFF"}},
};

class LayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, LaysOut) {
    const LayoutCase& c = GetParam();
    std::vector<std::string> got;
    // DialogLayout is iterated directly and yields its runs in layout order.
    for (const DialogRun& r : DialogLayout(c.text, LayoutMetrics{}, c.engine)) got.push_back(describe(r));
    EXPECT_EQ(got, c.runs);
}

// Each case is named after its name field, so names must stay unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(DialogLayout, LayoutCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogLayout, MetricsPlaceLines) {
    LayoutMetrics metrics{20, 15};
    // "a\\\\b" is a, two backslashes and b, so an empty middle line appears between a and b.
    auto runs = DialogLayout("a\\\\b", metrics, kSky);
    ASSERT_EQ(runs.size(), 3u);
    // With 20 as the first metric and 15 as the second, each line starts at x 15 and the lines
    // fall at y 32, 52 and 72, 20 apart.
    EXPECT_EQ(describe(runs[0]), "text 15,32 a FFFFFF");
    EXPECT_EQ(describe(runs[1]), "text 15,52  FFFFFF");
    EXPECT_EQ(describe(runs[2]), "text 15,72 b FFFFFF");
}

TEST(DialogLayout, CoordinatesSaturate) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    // Positions clamp to the int32 range instead of wrapping: the second line's y and the x after
    // the marker both stop at the maximum.
    auto runs = DialogLayout("a\\b<$X>c", LayoutMetrics{big, big - 10}, kSky);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].y, big);
    EXPECT_EQ(runs[3].x, big);
    runs = DialogLayout("a\\b", LayoutMetrics{std::numeric_limits<int32_t>::min(), 0}, kSky);
    // A minimum first metric holds the second line at the int32 minimum.
    EXPECT_EQ(runs[1].y, std::numeric_limits<int32_t>::min());
}

TEST(DialogLayout, AdvanceComesFromTheMeasure) {
    struct Wide final : RunAdvance {
        // Measures text at 10 per byte and markers at 5, to show that x comes from this measure
        // rather than from the defaults.
        int64_t textAdvance(std::string_view t) const override { return 10 * static_cast<int64_t>(t.size()); }
        int64_t markerAdvance() const override { return 5; }
    } wide;
    auto runs = DialogLayout("ab<$X><c/@d>e", LayoutMetrics{}, kSky, wide);
    ASSERT_EQ(runs.size(), 4u);
    // "ab" measures 20, the variable marker adds 5, and the button moves x by its one-byte label
    // "c", which is 10 and not the marker advance, giving 20, 25 and 35.
    EXPECT_EQ(runs[1].x, 20);
    EXPECT_EQ(runs[2].x, 25);
    EXPECT_EQ(runs[3].x, 35);
}

TEST(GamePalette, NumbersSelectEntriesOthersWhite) {
    struct Row {
        int64_t number;
        RgbColour colour;
    } rows[] = {{0, 0x000000},   {8, 0x558097},   {146, 0x44DDFF}, {191, 0xCA352C}, {249, 0xFF0000},
                {254, 0x00FFFF}, {255, 0xFFFFFF}, {-1, 0xFFFFFF},  {256, 0xFFFFFF}, {-5, 0xFFFFFF}};
    // Numbers 0 to 255 select palette entries; anything outside that range gives white, which
    // entry 255 also is.
    for (const Row& r : rows) EXPECT_EQ(GamePalette::colour(r.number), r.colour) << r.number;
}

}  // namespace
}  // namespace ms
