#pragma once
// GbkText: script text as code page 936 bytes. A byte of 0x80 or more starts a two-byte
// character. Positions are 1-based byte positions; a search that finds nothing yields -1.
// Every helper here accepts any position or count: out-of-range values clamp, never fail.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

using GbkText = std::string;

inline bool isLeadByte(unsigned char c) { return c >= 0x80; }

// Byte length of the character starting at index i (0-based): 2 for a lead byte with a
// following byte, else 1.
inline size_t charLength(std::string_view text, size_t i) {
    return (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

// First occurrence of needle at or after the 1-based position start, matching only where a
// character starts. ignoreCase folds ASCII letters only. Empty needle or nothing found: -1.
int findText(std::string_view text, std::string_view needle, int start = 1, bool ignoreCase = false);

// Part of text from 1-based position pos, count bytes. pos < 1 counts from 1; count <= 0 or
// pos past the end gives empty text; a count past the end stops at the end.
GbkText midText(std::string_view text, int pos, int count);
GbkText leftText(std::string_view text, int count);
GbkText rightText(std::string_view text, int count);

// The cells of a tab-separated line (one cell for a line without a tab), as views into it.
std::vector<std::string_view> splitTabs(std::string_view line);

// Blanks are the ASCII space and the full-width space A1 A1; a tab is not a blank.
GbkText trimBlanks(std::string_view text);
bool isBlankAt(std::string_view text, size_t i);  // i < text.size()
// Byte counts for trimming without copying: the blanks at the start, and the text's length
// without its trailing blanks (an A1 A1 counts only where it begins a character).
size_t leadingBlankBytes(std::string_view text);
size_t lengthWithoutTrailingBlanks(std::string_view text);
GbkText trimLeftBlanks(std::string_view text);
GbkText trimRightBlanks(std::string_view text);

// Splits at every occurrence of separator (matched at character starts only). Empty pieces
// between separators are kept, a trailing empty piece is dropped, empty text gives none.
std::vector<GbkText> splitSeparated(std::string_view text, std::string_view separator);
// The same pieces as views into text (valid while text lives).
std::vector<std::string_view> splitSeparatedViews(std::string_view text, std::string_view separator);

// Leading decimal integer: optional blanks, an optional sign, digits. No digits gives 0;
// values beyond 32 bits saturate.
int32_t readInteger(std::string_view text);
// The same after narrowing full-width ASCII forms (A3 B0 is "0", A1 A1 a space).
int32_t readIntegerWide(std::string_view text);
// Full-width ASCII forms (A3 A1..A3 FE) and the full-width space become their ASCII bytes.
GbkText narrowFullWidth(std::string_view text);

// ASCII a-z become A-Z; bytes of double-byte characters are left alone.
GbkText toUpperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace ms
