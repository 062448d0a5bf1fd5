/*
 * Matches what the user types against GBK names character by character. Typed ASCII letters may
 * stand for the pinyin initials of two-byte characters, and everything else must be equal.
 * gbkPinyinInitials maps a GBK code to a code point through kGbkPairs, and pinyinInitials
 * binary-searches the code-point table. matchesNameInitials tries every character start in the
 * name.
 */
#include "editing/name_initials.h"

#include <algorithm>

#include "common/gbk_table.h"
#include "editing/pinyin_table.h"

namespace ms {

namespace {

// A valid lead and trail pair counts as one character of 2 bytes. A lead byte at the very end, or
// followed by an invalid trail, counts as 1 byte.
size_t charLength(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) {
        const unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
    }
    return 1;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether the typed text matches the name from byte `at` of the name on.
bool matchesAt(std::string_view name, size_t at, std::string_view typed) {
    size_t n = at, t = 0;
    while (t < typed.size()) {
        if (n >= name.size()) return false;
        const size_t nl = charLength(name, n), tl = charLength(typed, t);
        const char c = lowerAscii(typed[t]);
        // An ASCII letter against a two-byte character checks that character's bitmask. For
        // example, 'j' tests bit 9.
        if (tl == 1 && nl == 2 && c >= 'a' && c <= 'z') {
            const uint32_t letters = gbkPinyinInitials(static_cast<unsigned char>(name[n]),
                                                       static_cast<unsigned char>(name[n + 1]));
            if (!(letters & (1u << (c - 'a')))) return false;
        } else if (tl != nl ||
                   (tl == 1 ? lowerAscii(name[n]) != c : name.compare(n, 2, typed.substr(t, 2)) != 0)) {
            return false;
        }
        n += nl;
        t += tl;
    }
    return true;
}

}  // namespace

uint32_t pinyinInitials(char32_t codePoint) {
    // The table stores char16_t code points, so nothing above U+FFFF can be in it.
    if (codePoint > 0xFFFF) return 0;
    const PinyinInitials* begin = kPinyinInitials;
    const PinyinInitials* end = kPinyinInitials + kPinyinInitialsCount;
    // lower_bound relies on the table being sorted by code point.
    const PinyinInitials* it = std::lower_bound(
        begin, end, codePoint, [](const PinyinInitials& e, char32_t cp) { return e.codePoint < cp; });
    return it != end && it->codePoint == codePoint ? it->letters : 0;
}

uint32_t gbkPinyinInitials(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return 0;
    // Finds the lead byte's row, then the trail byte's offset from 0x40 within that row.
    return pinyinInitials(kGbkPairs[(lead - 0x81) * kGbkTrailCount + (trail - 0x40)]);
}

bool matchesNameInitials(std::string_view gbkName, std::string_view typedGbk) {
    if (typedGbk.empty()) return true;
    // Steps by whole characters, so a trail byte never starts a match.
    for (size_t i = 0; i < gbkName.size(); i += charLength(gbkName, i))
        if (matchesAt(gbkName, i, typedGbk)) return true;
    return false;
}

}  // namespace ms
