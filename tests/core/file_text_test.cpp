/*
 * Tests the reading of file bytes into UTF-8 editor text and the writing back. decodeFileBytes
 * picks an encoding from a signature or from the bytes themselves, decodeFileBytesAs forces a
 * chosen encoding, and encodeFileText turns the text back into bytes for the kept FileEncoding. A
 * table of byte strings, each with its expected encoding and text, drives the detection checks.
 * Round-trip checks feed each decoded FileText straight into encodeFileText and compare the result
 * with the original bytes. Where a count pointer is passed, it receives how many bytes could not
 * be written, and each check presets it to 99 so that a call that leaves it untouched fails.
 */
#include <gtest/gtest.h>

#include "common/file_text.h"
#include "common/text_codec.h"

using namespace ms;

namespace {

// One detection case: the input bytes, the FileEncoding the reader must report, and the UTF-8 text
// it must produce. The GBK rows expect a default-constructed FileEncoding ({}), which
// GbkTextEncodesBackToItsBytes also asserts for GBK input.
struct DetectRow {
    const char* name;
    std::string bytes;
    FileEncoding encoding;
    std::string text;  // UTF-8
};

class FileTextDetect : public ::testing::TestWithParam<DetectRow> {};

// Builds little-endian UTF-16 from code units, low byte first, so the UTF-16 rows need no
// hand-written byte strings. A leading U+FEFF unit yields the FF FE signature.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

}  // namespace

// Each row must give both the expected encoding and the expected text. In the two rows that end
// mid-sequence, the lone last byte is expected as its own three-byte UTF-8 sequence rather than
// being dropped.
TEST_P(FileTextDetect, ReadsAsTheRuleSays) {
    const DetectRow& row = GetParam();
    const FileText got = decodeFileBytes(row.bytes);
    // Encodings are compared through encodingName, so a failure shows names, and two encodings
    // with the same name count as equal here.
    EXPECT_EQ(encodingName(got.encoding), encodingName(row.encoding));
    EXPECT_EQ(got.text, row.text);
}

// Empty input, ASCII and GBK all give the default encoding. A full three-byte signature, or valid
// UTF-8 whose non-ASCII is only longer sequences, gives UTF-8. One two-byte sequence or a cut-off
// sequence makes the file GBK. FF FE and FE FF signatures, or zero bytes paired with ASCII, give
// UTF-16. A run of trailing zeros, or an odd length, leaves the file GBK.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileTextDetect,
    ::testing::Values(
        DetectRow{"Empty", "", {}, ""}, DetectRow{"Ascii", "[@main]\r\n#SAY\r\n", {}, "[@main]\r\n#SAY\r\n"},
        DetectRow{"Gbk", "\xb2\xe2\xca\xd4", {}, "测试"},
        // Short GBK texts that are valid UTF-8 by accident, all of it 2-byte sequences.
        DetectRow{"GbkLabelValidAsUtf8", "[@\xd2\xbb]", {}, "[@一]"},
        DetectRow{"GbkCommandValidAsUtf8", "Gmexecute \xd7\xb7\xc9\xb1", {}, "Gmexecute 追杀"},
        // 锘 is EF BB in GBK: without the third signature byte the file is GBK.
        DetectRow{"GbkStartingWithEfBb", "\xef\xbb[@main]", {}, "锘[@main]"},
        DetectRow{"Utf8Signature",
                  "\xef\xbb\xbf[@main]\r\n\xe6\xb5\x8b",
                  {TextEncoding::Utf8, true},
                  "[@main]\r\n测"},
        DetectRow{"Utf8WithoutSignature",
                  "[@main]\r\n#SAY\r\n\xe6\xb5\x8b\xe8\xaf\x95\r\n",
                  {TextEncoding::Utf8, false},
                  "[@main]\r\n#SAY\r\n测试\r\n"},
        DetectRow{"Utf8WithATwoByteCharacterIsGbk", "\xe6\xb5\x8b\xc2\xb7", {}, "娴嬄\xef\x9e\xb7"},
        DetectRow{"InvalidUtf8IsGbk", "\xe6\xb5\x8b\xe8\xaf", {}, "娴嬭\xef\x9e\xaf"},
        DetectRow{
            "Utf16LeSignature", utf16le(u"\xFEFF[@main]测"), {TextEncoding::Utf16Le, true}, "[@main]测"},
        DetectRow{
            "Utf16BeSignature", std::string("\xfe\xff\0A\x6d\x4b", 6), {TextEncoding::Utf16Be, true}, "A测"},
        DetectRow{"Utf16LeWithoutSignature",
                  utf16le(u"[@main]\r\n#SAY\r\n测试\r\n"),
                  {TextEncoding::Utf16Le, false},
                  "[@main]\r\n#SAY\r\n测试\r\n"},
        DetectRow{"Utf16BeWithoutSignature",
                  std::string("\0[\0@\0m\0a\0i\0n\0]", 14),
                  {TextEncoding::Utf16Be, false},
                  "[@main]"},
        DetectRow{"GbkPaddedWithZeroBytes",
                  std::string("[@main]\xb2\xe2") + std::string(40, '\0'),
                  {},
                  std::string("[@main]测") + std::string(40, '\0')},
        DetectRow{"OddLengthWithZeroBytesIsGbk", std::string("A\0B\0C", 5), {}, std::string("A\0B\0C", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Mixes high bytes, a zero byte, and lone and paired carriage returns. Decoding must choose GBK,
// and encoding the text again must give the same twelve bytes with nothing counted as replaced.
TEST(FileText, GbkTextEncodesBackToItsBytes) {
    const std::string bytes = std::string("\xfe\x75\xa9\xa1\x80\xff\0\r\r\n\xaa\xa1", 12);
    const FileText read = decodeFileBytes(bytes);
    ASSERT_EQ(read.encoding, FileEncoding{});
    size_t replaced = 99;
    EXPECT_EQ(encodeFileText(read.text, read.encoding, &replaced), bytes);
    EXPECT_EQ(replaced, 0u);
}

// A FileEncoding records whether a signature was read, and encodeFileText must restore exactly
// that: the signed rows get their signature back and the unsigned ones get none.
TEST(FileText, KeptEncodingsWriteTheirSignatureBack) {
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"utf-8 with signature", "\xef\xbb\xbf\xe6\xb5\x8b"},
        {"utf-8", "[@main]\xe6\xb5\x8b"},
        {"utf-16le with signature", utf16le(u"\xFEFF[@main]测")},
        {"utf-16le", utf16le(u"[@main]\r\n测")},
        {"utf-16be with signature", std::string("\xfe\xff\0A\x6d\x4b", 6)},
    };
    for (const auto& row : rows) {
        const FileText read = decodeFileBytes(row.bytes);
        EXPECT_EQ(encodeFileText(read.text, read.encoding), row.bytes) << row.name;
    }
}

// decodeFileBytesAs skips detection. Text that detection reads as GBK reopens as UTF-8. A signed
// UTF-8 file reopened as GBK keeps its signature bytes as text, giving the same text as toUtf8 on
// the whole input. Reopened as UTF-8, the same file reports the signature.
TEST(FileText, ReopenAsChosenEncoding) {
    // A GBK guess undone: the same bytes read as UTF-8, and the other way round.
    const std::string utf8 = "[@\xe4\xb8\x80]\xc2\xb7";
    EXPECT_EQ(decodeFileBytes(utf8).encoding.encoding, TextEncoding::Gbk);
    const FileText asUtf8 = decodeFileBytesAs(utf8, TextEncoding::Utf8);
    EXPECT_EQ(asUtf8.text, "[@一]·");
    EXPECT_EQ(asUtf8.encoding, (FileEncoding{TextEncoding::Utf8, false}));
    const std::string signed8 = "\xef\xbb\xbf\xe6\xb5\x8b";
    EXPECT_EQ(decodeFileBytesAs(signed8, TextEncoding::Gbk).text, toUtf8(signed8));
    EXPECT_EQ(decodeFileBytesAs(signed8, TextEncoding::Utf8).encoding,
              (FileEncoding{TextEncoding::Utf8, true}));
}

// What in a UTF-16 file is no character (a surrogate without its partner, a last byte without its
// pair) is written back byte for byte, and nothing is counted as lost.
TEST(FileText, Utf16FilesWithStrayUnitsSaveByteForByte) {
    const std::string le = "\xff\xfe";
    const std::string be = "\xfe\xff";
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"LoneHighSurrogate", le + std::string("A\0\x00\xd8"
                                               "B\0",
                                               6)},
        {"LoneLowSurrogate", le + std::string("\x00\xdc"
                                              "A\0",
                                              4)},
        {"HighThenHigh", le + std::string("\x3d\xd8\x3d\xd8\x00\xde", 6)},
        {"SurrogateAtTheEnd", le + std::string("A\0\xff\xdb", 4)},
        {"OddLastByte", le + std::string("A\0B", 3)},
        {"OddLastHighByte", le + std::string("A\0\xe9", 3)},
        {"LoneSurrogateAndOddByte", le + std::string("\x00\xdc\x7f", 3)},
        {"BigEndianLoneSurrogate", be + std::string("\0A\xd8\x00", 4)},
        {"BigEndianOddByte", be + std::string("\0A\x80", 3)},
        {"WithoutSignature", std::string("A\0B\0C\0D\0\x00\xdc"
                                         "E\0",
                                         12)},
    };
    // Detection alone must land on a UTF-16 encoding, including the WithoutSignature row, where
    // each ASCII letter has a zero high byte.
    for (const auto& row : rows) {
        const FileText read = decodeFileBytes(row.bytes);
        ASSERT_TRUE(read.encoding.encoding == TextEncoding::Utf16Le ||
                    read.encoding.encoding == TextEncoding::Utf16Be)
            << row.name;
        size_t lost = 99;
        // For this round trip to hold, stray units and odd bytes must be held in the decoded text
        // in a form encodeFileText turns back into the same bytes.
        EXPECT_EQ(encodeFileText(read.text, read.encoding, &lost), row.bytes) << row.name;
        EXPECT_EQ(lost, 0u) << row.name;
    }
}

// Bytes of the editor text that are not UTF-8 and were not kept from the file cannot be written
// as UTF-16: they are counted, so the save asks before it writes U+FFFD for them.
TEST(FileText, Utf16SavesCountWhatTheyCannotWrite) {
    // All rows use one signed little-endian target; only the count is checked, so the returned
    // bytes are discarded.
    const FileEncoding utf16{TextEncoding::Utf16Le, true};
    // A real file with an odd last byte, so OddByteNoLongerLast can check that this kept byte
    // counts as lost once more text follows it.
    const FileText odd = decodeFileBytes(std::string("\xff\xfe"
                                                     "A\0B",
                                                     5));
    const struct {
        const char* name;
        std::string text;
        size_t lost;
    } rows[] = {
        {"Valid", "A\xe6\xb5\x8b\xf0\x9f\x98\x80", 0},
        {"InvalidByte",
         "A\xff"
         "B",
         1},
        {"CutSequence", "A\xe6\xb5", 2},
        {"OddByteNoLongerLast", odd.text + "C", 1},
    };
    // CutSequence expects 2, so each leftover byte of the cut sequence is counted on its own.
    for (const auto& row : rows) {
        size_t lost = 99;
        encodeFileText(row.text, utf16, &lost);
        EXPECT_EQ(lost, row.lost) << row.name;
    }
}
