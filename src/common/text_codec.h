#pragma once
// Conversions between GbkText (code page 936, the Windows table: 0x80 is the euro sign, the
// user-defined areas map to U+E000..U+E765) and UTF-8. They never fail and GBK -> UTF-8 -> GBK
// gives back every byte: the double-byte codes code page 936 leaves undefined decode to their
// GB18030 characters, and any other byte b that is not part of a character (a lone lead byte,
// 0xFF) decodes to U+F700 + b and encodes back to b. Zero bytes are ordinary characters.
#include <string>
#include <string_view>

#include "common/gbk_table.h"
#include "common/gbk_text.h"

namespace ms {

// Base of the characters that stand for single bytes that are not part of a GBK character.
inline constexpr char32_t kStrayByteBase = 0xF700;

// Decodes the whole input, zero bytes included. Empty in, empty out.
std::string toUtf8(std::string_view gbk);
// The same, appended to out (no allocation when out has room).
void appendGbkAsUtf8(std::string& out, std::string_view gbk);

// Encodes UTF-8 as code page 936. A character with no form there becomes "?" and is counted in
// *replaced when given; the text around it survives. Invalid UTF-8 bytes count as replaced too.
// U+FEFF (a byte order mark, invisible) is left out without counting.
GbkText toGbk(std::string_view utf8, size_t* replaced = nullptr);
// The same, appended to out (no allocation when out has room); returns the replaced count.
size_t appendUtf8AsGbk(GbkText& out, std::string_view utf8);

// Number of characters toGbk would replace; 0 means the text saves losslessly.
size_t countUnencodable(std::string_view utf8);

// Decodes UTF-16LE up to the first U+0000 or the end; unpaired surrogates become U+FFFD and an
// odd last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes);

// Decodes a UTF-16 file of either byte order, U+0000 included. What is no character keeps its
// bytes: an unpaired surrogate unit u becomes the bytes ED A0..BF 80..BF (u's form were it a
// character), an odd last byte b the bytes E0 80..83 80..BF (an overlong form of b). Neither is
// valid UTF-8, so no text typed or pasted gives them; encodeUtf16 writes them back as they were.
std::string decodeUtf16(std::string_view bytes, bool bigEndian);

// Encodes UTF-8 as UTF-16 of either byte order; the forms decodeUtf16 keeps stray units and an
// odd last byte in become those bytes again (an odd byte only at the very end of the text).
// Anything else that is not valid UTF-8 becomes U+FFFD and is counted in *replaced.
std::string encodeUtf16(std::string_view utf8, bool bigEndian, size_t* replaced = nullptr);

// Length the editor would give the text: the UTF-8 byte count of toUtf8(gbk).
size_t utf8Length(std::string_view gbk);

// Appends the UTF-8 form of a code point (invalid values give U+FFFD).
void appendUtf8(std::string& out, char32_t cp);

}  // namespace ms
