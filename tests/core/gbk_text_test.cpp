/*
 * Tests byte-string helpers for GBK text, where a lead byte pairs with the next byte to form one
 * character. The helpers walk characters from the start, so searching, trimming, splitting and
 * case changes never treat a trail byte as a character of its own. Search and substring positions
 * are 1-based, and out-of-range arguments are clamped or give an empty or -1 result instead of
 * failing.
 */
#include <gtest/gtest.h>

#include "common/gbk_text.h"

using namespace ms;

// "\xb2\xe2" is 测, "\xca\xd4" is 试; "\x81\x61" is a character whose trail byte is "a".
struct FindCase {
    const char* name;
    std::string text, needle;
    int start;
    bool ignoreCase;
    int expected;
};

// -1 means no match. An empty needle never matches, and a start below one is raised to one. A
// match may begin only on a character start, so a trail byte equal to the needle, or a needle that
// straddles two characters, is not found.
TEST(GbkText, FindMatchesOnlyAtCharacterStarts) {
    const FindCase cases[] = {
        {"plain", "abcabc", "bc", 1, false, 2},
        {"from start position", "abcabc", "bc", 3, false, 5},
        {"not found", "abc", "x", 1, false, -1},
        {"empty needle", "abc", "", 1, false, -1},
        {"start past end", "abc", "a", 9, false, -1},
        {"start below one", "abc", "a", -4, false, 1},
        {"case differs", "ABC", "b", 1, false, -1},
        {"ignore case", "ABC", "b", 1, true, 2},
        {"trail byte is not a start",
         "\x81"
         "a",
         "a", 1, false, -1},
        {"trail byte ignoring case",
         "\x81"
         "A",
         "a", 1, true, -1},
        {"after double byte",
         "\xb2\xe2"
         "a",
         "a", 1, false, 3},
        {"double byte needle", "x\xb2\xe2\xca\xd4", "\xca\xd4", 1, false, 4},
        {"straddling pair", "\xb2\xe2\xca\xd4", "\xe2\xca", 1, false, -1},
        {"double byte ignoring case", "A\xb2\xe2", "a\xb2\xe2", 1, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findText(c.text, c.needle, c.start, c.ignoreCase), c.expected) << c.name;
}

// midText takes a 1-based start and a count. A start of 0 acts as 1, and a count past the end is
// cut short. A start past the end, or a count of zero or below, gives an empty string.
TEST(GbkText, PartOfTextNeverFails) {
    EXPECT_EQ(midText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(midText("abcdef", 5, 99), "ef");
    EXPECT_EQ(midText("abcdef", 7, 1), "");
    EXPECT_EQ(midText("abcdef", 0, 2), "ab");
    EXPECT_EQ(midText("abcdef", 2, 0), "");
    EXPECT_EQ(midText("abcdef", 2, -3), "");
    EXPECT_EQ(leftText("abc", 5), "abc");
    EXPECT_EQ(rightText("abc", 2), "bc");
    EXPECT_EQ(rightText("abc", -1), "");
}

// Only the space and the A1 A1 pair count as blanks, and each side is trimmed until the first
// character that is neither.
TEST(GbkText, TrimRemovesAsciiAndFullWidthBlanksButNotTabs) {
    EXPECT_EQ(trimBlanks("  \xa1\xa1 x y\xa1\xa1  "), "x y");
    EXPECT_EQ(trimBlanks("\tx\t"), "\tx\t");
    EXPECT_EQ(trimBlanks("\xa1\xa1"), "");
    // "\xb0\xa1" ends with A1 but is 啊, not a blank.
    EXPECT_EQ(trimRightBlanks("\xb0\xa1"), "\xb0\xa1");
    EXPECT_EQ(trimRightBlanks("\xb0\xa1\xa1\xa1"), "\xb0\xa1");
    EXPECT_EQ(trimLeftBlanks(" \xa1\xa1x "), "x ");
}

// A separator ends a field rather than dividing two, so a trailing separator adds no empty field.
// A lone separator still gives one empty field, and two in a row give an empty field between them.
TEST(GbkText, SplitSeparated) {
    using V = std::vector<GbkText>;
    EXPECT_EQ(splitSeparated("", "!%&"), V{});
    EXPECT_EQ(splitSeparated("a!%&b!%&", "!%&"), (V{"a", "b"}));
    EXPECT_EQ(splitSeparated("a!%&!%&c", "!%&"), (V{"a", "", "c"}));
    EXPECT_EQ(splitSeparated("!%&", "!%&"), (V{""}));
    EXPECT_EQ(splitSeparated("a b", " "), (V{"a", "b"}));
    // The separator's bytes inside a double-byte character do not split: 0x81 0x21 then "%&".
    EXPECT_EQ(splitSeparated("x\x81!%&y", "!%&"), (V{"x\x81!%&y"}));
}

// readInteger skips ASCII and full-width spaces but not tabs, and accepts one sign. It stops at
// the first non-digit, gives 0 when no digit follows, and saturates at the int32 limits instead of
// wrapping.
TEST(GbkText, ReadInteger) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"42", 42},
        {"  -5x", -5},
        {"+7", 7},
        {"\xa1\xa1 12", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"\t3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(readInteger(c.text), c.expected) << c.text;
    // Full-width "２５" and a full-width minus.
    EXPECT_EQ(readIntegerWide("\xa3\xb2\xa3\xb5"), 25);
    EXPECT_EQ(readIntegerWide("\xa3\xad\xa3\xb3"), -3);
    // Only readIntegerWide accepts full-width digits; readInteger stops at them and gives 0.
    EXPECT_EQ(readInteger("\xa3\xb2\xa3\xb5"), 0);
}

// Only ASCII letters that stand as characters are folded. The a after lead byte 0x81 is a trail
// byte, so it keeps its case and the two strings stay unequal.
TEST(GbkText, UpperCaseLeavesDoubleByteCharactersAlone) {
    EXPECT_EQ(toUpperAscii("give \x81"
                           "a x"),
              "GIVE \x81"
              "a X");
    EXPECT_TRUE(equalsIgnoreCase("Mir200", "MIR200"));
    EXPECT_FALSE(equalsIgnoreCase("\x81"
                                  "a",
                                  "\x81"
                                  "A"));
}
