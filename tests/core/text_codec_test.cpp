/*
 * Checks the code page 936 codec both ways. Decoding turns every byte into some UTF-8 character,
 * including stray lead bytes, 0x80, 0xFF and zero bytes. Encoding gives those bytes back and
 * counts, through an out-parameter, the characters it had to write as "?". The UTF-16 helpers are
 * tested with and without a signature and in both byte orders, with and without stopping at a zero
 * code unit.
 */
#include <gtest/gtest.h>

#include "common/text_codec.h"

using namespace ms;

TEST(TextCodec, DecodesCodePage936) {
    // Each case pairs code page 936 bytes with the UTF-8 they must decode to, and the name is
    // printed when a case fails.
    struct Case {
        const char* name;
        std::string gbk, utf8;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "GIVE 1", "GIVE 1"},
        {"chinese", "\xb2\xe2\xca\xd4", "测试"},
        {"euro at 0x80", "\x80", "€"},
        {"keeps zero byte", std::string("ab\0\xb2\xe2", 5), std::string("ab\0测", 6)},
        {"user-defined area", "\xaa\xa1", "\xee\x80\x80"},
        {"lone lead at end", "a\xb2", "a\xef\x9e\xb2"},
        {"lead before a non-trail byte", "\xb2!", "\xef\x9e\xb2!"},
        {"lead before a trail letter",
         "\xb2"
         "a",
         "瞐"},
        {"0xff",
         "\xff"
         "b",
         "\xef\x9f\xbf"
         "b"},
        {"code GB18030 adds: A9 A1", "\xa9\xa1", "\xee\x9f\xbe"},
        {"code GB18030 adds: FE 75", "\xfe\x75", "\xe2\xba\xb7"},
        {"code of the first GB18030 edition: FE 51", "\xfe\x51", "\xee\xa0\x96"},
        // GB18030 gives A2 E3 the euro sign, which 0x80 already is: the pair stays two bytes.
        {"A2 E3 as its bytes", "\xa2\xe3", "\xef\x9e\xa2\xef\x9f\xa3"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.gbk), c.utf8) << c.name;
}

TEST(TextCodec, EncodesAndCountsReplacements) {
    // Starting at 99 shows that toGbk sets the count itself instead of adding to what was there.
    size_t replaced = 99;
    EXPECT_EQ(toGbk("测试 ok", &replaced), "\xb2\xe2\xca\xd4 ok");
    EXPECT_EQ(replaced, 0u);
    // An emoji and a Korean syllable have no form in code page 936.
    EXPECT_EQ(toGbk("a😀b한c", &replaced), "a?b?c");
    // Two characters fail, so there are two question marks and a count of 2.
    EXPECT_EQ(replaced, 2u);
    // A byte that cannot begin UTF-8 costs one replacement and does not spoil the rest of the
    // text.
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
    // Lead bytes 0x81 to 0xFE and trail bytes 0x40 to 0xFE without 0x7F cover every double-byte
    // position: 126 leads by 190 trails gives 23940 pairs.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string u = toUtf8(pair);
            // A pair that decodes to the replacement character has no character to bring back, so
            // it is skipped.
            if (u == "\xef\xbf\xbd") continue;
            size_t replaced = 0;
            // ASSERT stops at the first failing pair and prints its lead and trail in hex, instead
            // of reporting thousands of failures.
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
    // utf16ToUtf8 stops at a zero code unit, so B is lost; decodeUtf16 in the last test keeps it.
    EXPECT_EQ(utf16ToUtf8(std::string("A\0\0\0B\0", 6)), "A");
    // A little-endian surrogate pair joins into one four-byte UTF-8 character.
    EXPECT_EQ(utf16ToUtf8(std::string("\x3d\xd8\x00\xde", 4)), "😀");
    // A high surrogate with no low one after it becomes the replacement character, and the unit
    // after it is still read.
    EXPECT_EQ(utf16ToUtf8(std::string("\x3d\xd8"
                                      "A\0",
                                      4)),
              "\xef\xbf\xbd"
              "A");
    // A last odd byte is no full code unit and yields nothing.
    EXPECT_EQ(utf16ToUtf8(std::string("A\0B", 3)), "A");
    // utf8Length counts the UTF-8 bytes the code page 936 text decodes to: three for the pair plus
    // one for a.
    EXPECT_EQ(utf8Length("\xb2\xe2"
                         "a"),
              4u);
}

TEST(TextCodec, EveryByteStringRoundTrips) {
    // Scripts hold bytes that are no GBK character; opening and saving must give them back.
    struct Case {
        const char* name;
        std::string gbk;
    } cases[] = {
        {"every single byte",
         [] {
             std::string all;
             for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
             return all;
         }()},
        {"every lead before every byte",
         [] {
             std::string all;
             for (int lead = 0x81; lead <= 0xFE; ++lead)
                 for (int next = 0; next < 256; ++next) {
                     all += static_cast<char>(lead);
                     all += static_cast<char>(next);
                     // The newline after each pair is outside the trail range, so no pair can join
                     // the next one.
                     all += '\n';
                 }
             return all;
         }()},
        {"user-defined areas", "\xaa\xa1\xaf\xfe\xf8\xa1\xfe\xfe\xa1\x40\xa7\xa0"},
        {"lone lead before the end", "abc\x81"},
        {"0x80 and 0xFF", "\x80\xff\x80"},
        {"zero bytes", std::string("\0a\0\xb2\xe2\0", 6)},
        {"line ends", "a\rb\r\r\nc\nd\r\n"},
    };
    for (const auto& c : cases) {
        size_t replaced = 99;
        // Decoding and then encoding must give back exactly the same bytes, with no replacement
        // counted.
        EXPECT_EQ(toGbk(toUtf8(c.gbk), &replaced), c.gbk) << c.name;
        EXPECT_EQ(replaced, 0u) << c.name;
    }
}

TEST(TextCodec, StrayByteCharactersAndSignature) {
    size_t replaced = 99;
    // U+F7FE stands for the byte FE; U+F741 stands for no byte (ASCII is never stray).
    EXPECT_EQ(toGbk("\xef\x9f\xbe", &replaced), "\xfe");
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(toGbk("\xef\x9d\x81", &replaced), "?");
    // A stray-byte character for an ASCII value has no byte to give back, so it counts as one
    // replacement.
    EXPECT_EQ(replaced, 1u);
    // A byte order mark is never written as "?".
    EXPECT_EQ(toGbk("\xef\xbb\xbf[@main]", &replaced), "[@main]");
    // The dropped signature is not counted as a replacement.
    EXPECT_EQ(replaced, 0u);
}

TEST(TextCodec, Utf16BothOrdersKeepZero) {
    // With false, the input is read little-endian, and the zero unit stays in the result as a
    // byte.
    EXPECT_EQ(decodeUtf16(std::string("A\0\0\0B\0", 6), false), std::string("A\0B", 3));
    EXPECT_EQ(decodeUtf16(std::string("\0A\x6d\x4b", 4), true), "A测");
    // No signature is written, and the emoji is split into a little-endian surrogate pair.
    EXPECT_EQ(encodeUtf16("A测😀", false), std::string("A\0\x4b\x6d\x3d\xd8\x00\xde", 8));
    EXPECT_EQ(encodeUtf16("A测", true), std::string("\0A\x6d\x4b", 4));
}
