#pragma once
// The pinyin initials of the characters the Unicode database gives Mandarin readings, generated
// at build time by tools/make_pinyin_table.cpp; sorted by code point.
#include <cstdint>

namespace ms {

struct PinyinInitials {
    char16_t codePoint;
    uint32_t letters;  // bit 0 for 'a' ... bit 25 for 'z': the first letter of every reading
};

extern const PinyinInitials kPinyinInitials[];
extern const unsigned kPinyinInitialsCount;

}  // namespace ms
