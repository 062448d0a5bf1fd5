// Finding server names by pinyin initials, over the table generated from the Unicode database.
#include <gtest/gtest.h>

#include <string>

#include "common/text_codec.h"
#include "editing/name_initials.h"

namespace ms {
namespace {

TEST(NameInitials, TableGivesEveryReadingsInitial) {
    struct Case {
        char32_t cp;
        const char* letters;  // every initial the character must have
        const char* not_;     // and some it must not
    };
    const Case cases[] = {
        {U'金', "j", "cx"}, {U'创', "c", "j"}, {U'行', "xh", "j"},  // xíng, háng: both readings
        {U'阿', "ae", "o"},  // ā, ē: a tone mark on the initial vowel
        {U'嗯', "n", "e"},   // ń, ňg
        {U'长', "zc", "x"},  // zhǎng, cháng: a simplified form only the modern dictionaries list
    };
    for (const Case& c : cases) {
        const uint32_t got = pinyinInitials(c.cp);
        for (const char* l = c.letters; *l; ++l)
            EXPECT_TRUE(got & (1u << (*l - 'a'))) << static_cast<unsigned>(c.cp) << " lacks " << *l;
        for (const char* l = c.not_; *l; ++l)
            EXPECT_FALSE(got & (1u << (*l - 'a'))) << static_cast<unsigned>(c.cp) << " has " << *l;
    }
    EXPECT_EQ(pinyinInitials(U'a'), 0u);
    EXPECT_EQ(pinyinInitials(U'\U00020000'), 0u);  // beyond code page 936
    EXPECT_EQ(gbkPinyinInitials(0x41, 0x42), 0u);  // no double-byte code
}

TEST(NameInitials, NamesMatchByInitialsLettersAndCharacters) {
    struct Case {
        const char* name;   // UTF-8, turned into GBK
        const char* typed;  // UTF-8
        bool matches;
    };
    const Case cases[] = {
        {"金创药", "jcy", true},
        {"金创药", "JCY", true},
        {"金创药", "cy", true},  // from any character on
        {"金创药", "jcx", false},
        {"金创药", "jcyy", false},  // longer than the name
        {"金创药(小量)", "jcy(x", true},
        {"金创药(小量)", "xl", true},
        {"银行卡", "yhk", true},  // 行 read háng
        {"行会", "xh", true},     // and xíng
        {"屠龙", "龙", true},     // Chinese typed as itself
        {"屠龙", "t龙", true},
        {"屠龙", "虎", false},
        {"Woma教主", "woma", true},
        {"D001", "d00", true},
        {"金创药", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesNameInitials(toGbk(c.name), toGbk(c.typed)), c.matches)
            << c.name << " / " << c.typed;
    // Stray bytes and a cut-off character neither crash nor match past the end.
    EXPECT_FALSE(matchesNameInitials(std::string("\xBD", 1), "j"));
    EXPECT_TRUE(matchesNameInitials(std::string("\xFF\xBD\xF0", 3), "j"));
}

}  // namespace
}  // namespace ms
