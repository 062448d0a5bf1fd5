#include <gtest/gtest.h>

#include "common/text_codec.h"

using namespace ms;

TEST(TextCodec, DecodesCodePage936) {
    struct Case {
        const char* name;
        std::string gbk, utf8;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "GIVE 1", "GIVE 1"},
        {"chinese", "\xb2\xe2\xca\xd4", "测试"},
        {"euro at 0x80", "\x80", "€"},
        {"stops at zero byte", std::string("ab\0\xb2\xe2", 5), "ab"},
        {"user-defined area", "\xaa\xa1", "\xee\x80\x80"},
        {"lone lead at end", "a\xb2", "a\xef\xbf\xbd"},
        {"lead before a non-trail byte", "\xb2!", "\xef\xbf\xbd!"},
        {"lead before a trail letter",
         "\xb2"
         "a",
         "瞐"},
        {"0xff",
         "\xff"
         "b",
         "\xef\xbf\xbd"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.gbk), c.utf8) << c.name;
}

TEST(TextCodec, EncodesAndCountsReplacements) {
    size_t replaced = 99;
    EXPECT_EQ(toGbk("测试 ok", &replaced), "\xb2\xe2\xca\xd4 ok");
    EXPECT_EQ(replaced, 0u);
    // An emoji and a Korean syllable have no form in code page 936.
    EXPECT_EQ(toGbk("a😀b한c", &replaced), "a?b?c");
    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(toGbk("\xff"
                    "x",
                    &replaced),
              "?x");
    EXPECT_EQ(replaced, 1u);
    EXPECT_EQ(countUnencodable("测试"), 0u);
}

TEST(TextCodec, RoundTripsEveryMappedPair) {
    // Every double-byte code that decodes to a real character encodes back to the same bytes,
    // user-defined areas included, so opening and saving never changes a valid script.
    std::string all;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string u = toUtf8(pair);
            if (u == "\xef\xbf\xbd") continue;
            size_t replaced = 0;
            ASSERT_EQ(toGbk(u, &replaced), pair) << std::hex << lead << " " << trail;
            ASSERT_EQ(replaced, 0u);
        }
}

TEST(TextCodec, Utf16) {
    EXPECT_EQ(utf16ToUtf8(std::string("\xff\xfe"
                                      "A\0\x4b\x6d",
                                      6)),
              "\xef\xbb\xbf"
              "A测");
    EXPECT_EQ(utf16ToUtf8(std::string("A\0\0\0B\0", 6)), "A");
    EXPECT_EQ(utf16ToUtf8(std::string("\x3d\xd8\x00\xde", 4)), "😀");
    EXPECT_EQ(utf16ToUtf8(std::string("\x3d\xd8"
                                      "A\0",
                                      4)),
              "\xef\xbf\xbd"
              "A");
    EXPECT_EQ(utf16ToUtf8(std::string("A\0B", 3)), "A");
    EXPECT_EQ(utf8Length("\xb2\xe2"
                         "a"),
              4u);
}
