#pragma once
// Finding a server's names (items, monsters, maps, magic) by what is typed: the pinyin initials
// of their Chinese characters (jcy finds 金创药), letters and digits as they are, and Chinese
// characters typed as themselves. A character with several readings matches by every one.
// Pure functions over GBK text; any input is valid.
#include <cstdint>
#include <string_view>

namespace ms {

// The initials a character may be read with, bit 0 for 'a' ... bit 25 for 'z'; 0 when the
// Unicode database gives it no Mandarin reading.
uint32_t pinyinInitials(char32_t codePoint);
// The same for one GBK character (a two-byte code); 0 for a single byte or an unknown code.
uint32_t gbkPinyinInitials(unsigned char lead, unsigned char trail);

// True when typed occurs in name starting at a character: each typed ASCII letter matches a
// Chinese character read with that initial or the same letter in any case, and everything else
// matches only itself. An empty typed matches every name.
bool matchesNameInitials(std::string_view gbkName, std::string_view typedGbk);

}  // namespace ms
