#pragma once
// Conversions between GbkText (code page 936, the Windows table: 0x80 is the euro sign and the
// user-defined areas map to the private use area) and UTF-8. They never fail: bytes that are
// not valid input become U+FFFD and conversion goes on.
#include <string>
#include <string_view>

#include "common/gbk_text.h"

namespace ms {

// Decodes up to the first zero byte. Empty in, empty out.
std::string toUtf8(std::string_view gbk);

// Encodes UTF-8 as code page 936. A character with no form there becomes "?" and is counted in
// *replaced when given; the text around it survives. Invalid UTF-8 bytes count as replaced too.
GbkText toGbk(std::string_view utf8, size_t* replaced = nullptr);

// Number of characters toGbk would replace; 0 means the text saves losslessly.
size_t countUnencodable(std::string_view utf8);

// Decodes UTF-16LE up to the first U+0000 or the end; unpaired surrogates become U+FFFD and an
// odd last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes);

// Length the editor would give the text: the UTF-8 byte count of toUtf8(gbk).
size_t utf8Length(std::string_view gbk);

// Appends the UTF-8 form of a code point (invalid values give U+FFFD).
void appendUtf8(std::string& out, char32_t cp);

}  // namespace ms
