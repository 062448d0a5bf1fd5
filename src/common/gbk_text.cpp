/*
 * Byte-level helpers for GBK text, in which a lead byte starts a two-byte character. Searching,
 * trimming, splitting and case folding step by charLength or isLeadByte, so a trail byte is not
 * taken for a character start or an ASCII letter. Positions that findText and midText take and
 * return are 1-based, and results are views or GbkText copies of the input.
 */
#include "common/gbk_text.h"

#include <climits>

namespace ms {

namespace {
inline unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool matchesAt(std::string_view text, size_t i, std::string_view needle, bool ignoreCase) {
    if (text.size() - i < needle.size()) return false;
    // The case-sensitive compare checks the first byte before the full comparison.
    if (!ignoreCase) return text[i] == needle[0] && text.compare(i, needle.size(), needle) == 0;
    // Fold only single-byte characters: a trail byte may look like an ASCII letter.
    for (size_t k = 0; k < needle.size();) {
        unsigned char a = static_cast<unsigned char>(text[i + k]);
        unsigned char b = static_cast<unsigned char>(needle[k]);
        // A lead byte in the needle must match itself and its trail byte exactly, with no folding.
        // A lead byte in the needle's last position has no trail byte, so it falls through to the
        // single-byte compare.
        if (isLeadByte(b) && k + 1 < needle.size()) {
            if (a != b || text[i + k + 1] != needle[k + 1]) return false;
            k += 2;
            continue;
        }
        if (a != b && foldAscii(a) != foldAscii(b)) return false;
        ++k;
    }
    return true;
}

}  // namespace

// Always returns at least one piece, and n tabs give n+1 pieces, empty ones included: "a", tab,
// tab, "b" gives "a", "", "b".
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// A blank is an ASCII space or the two-byte full-width space A1 A1. Callers must pass i <
// text.size().
bool isBlankAt(std::string_view text, size_t i) {
    if (text[i] == ' ') return true;
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
           static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

size_t leadingBlankBytes(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlankAt(text, i)) i += text[i] == ' ' ? 1 : 2;
    return i;
}

// Walks character by character and remembers where the last non-blank one ends, so A1 A1 counts as
// blank only when it is a real character, not a trail byte followed by a lead byte.
size_t lengthWithoutTrailingBlanks(std::string_view text) {
    size_t keep = 0;
    for (size_t i = 0; i < text.size();) {
        size_t len = charLength(text, i);
        if (!isBlankAt(text, i)) keep = i + len;
        i += len;
    }
    return keep;
}

// Returns the 1-based position of the first match at or after start (values below 1 act as 1), or
// -1. Texts longer than INT_MAX also give -1, since the position could not be returned as an int.
int findText(std::string_view text, std::string_view needle, int start, bool ignoreCase) {
    if (needle.empty() || text.size() > static_cast<size_t>(INT_MAX)) return -1;
    size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
    if (ignoreCase) {
        for (size_t i = 0; i < text.size(); i += charLength(text, i))
            if (i >= from && matchesAt(text, i, needle, true)) return static_cast<int>(i + 1);
        return -1;
    }
    // Fast path: find the raw bytes, then accept only hits that begin at a character start.
    size_t boundary = 0;  // a known character start at or before the candidate
    size_t pos = text.find(needle, from);
    while (pos != std::string_view::npos) {
        while (boundary < pos) boundary += charLength(text, boundary);
        // If boundary steps past pos, the hit began on a trail byte, and the next raw hit is
        // tried. boundary only grows, so the text is walked at most once.
        if (boundary == pos) return static_cast<int>(pos + 1);
        pos = text.find(needle, pos + 1);
    }
    return -1;
}

// The start is 1-based and the count is in bytes. A start past the end, or a count of zero or
// less, gives empty text, and substr clamps any count that runs past the end.
GbkText midText(std::string_view text, int pos, int count) {
    if (count <= 0) return {};
    size_t start = pos < 1 ? 0 : static_cast<size_t>(pos - 1);
    if (start >= text.size()) return {};
    return GbkText(text.substr(start, static_cast<size_t>(count)));
}

GbkText leftText(std::string_view text, int count) { return midText(text, 1, count); }

// The last count bytes, or all of the text when count is larger.
GbkText rightText(std::string_view text, int count) {
    if (count <= 0) return {};
    size_t n = std::min(text.size(), static_cast<size_t>(count));
    return GbkText(text.substr(text.size() - n));
}

GbkText trimLeftBlanks(std::string_view text) { return GbkText(text.substr(leadingBlankBytes(text))); }

GbkText trimRightBlanks(std::string_view text) {
    return GbkText(text.substr(0, lengthWithoutTrailingBlanks(text)));
}

GbkText trimBlanks(std::string_view text) { return trimRightBlanks(trimLeftBlanks(text)); }

// The separator is matched only at character starts. Each match produces a piece, even an empty
// one, but no trailing empty piece is added: "a,,b," split by "," gives "a", "", "b". Empty text
// gives no pieces; an empty separator gives one piece holding all the text.
std::vector<std::string_view> splitSeparatedViews(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    const char first = separator[0];
    const size_t n = text.size();
    size_t pieceStart = 0;
    size_t i = 0;
    while (i < n) {
        char c = text[i];
        if (c == first && text.compare(i, separator.size(), separator) == 0) {
            pieces.push_back(text.substr(pieceStart, i - pieceStart));
            i += separator.size();
            pieceStart = i;
        } else {
            i += isLeadByte(static_cast<unsigned char>(c)) ? 2 : 1;
        }
    }
    if (pieceStart < n) pieces.push_back(text.substr(pieceStart));
    return pieces;
}

std::vector<GbkText> splitSeparated(std::string_view text, std::string_view separator) {
    std::vector<GbkText> pieces;
    for (std::string_view v : splitSeparatedViews(text, separator)) pieces.emplace_back(v);
    return pieces;
}

// Skips leading blanks, reads an optional sign, then reads digits until the first other byte; no
// digits gives 0. The running value is capped at 2147483648, so -2147483648 comes out exact while
// larger values clamp: "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
int32_t readInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlankAt(text, i)) i += text[i] == ' ' ? 1 : 2;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Full-width forms A3 A1 through A3 FE become the single bytes 0x21 through 0x7E (the trail byte
// minus 0x80), so A3 B1 becomes "1". The full-width space A1 A1 becomes " ", and everything else
// is copied unchanged.
GbkText narrowFullWidth(std::string_view text) {
    GbkText out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = charLength(text, i);
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = len == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (len == 2 && a == 0xA3 && b >= 0xA1 && b <= 0xFE) {
            out.push_back(static_cast<char>(b - 0x80));
        } else if (len == 2 && a == 0xA1 && b == 0xA1) {
            out.push_back(' ');
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Full-width digits and signs are narrowed first, so they read like ASCII ones.
int32_t readIntegerWide(std::string_view text) { return readInteger(narrowFullWidth(text)); }

// Only single-byte characters are upper-cased, so trail bytes in the range 'a' to 'z' stay as they
// are.
GbkText toUpperAscii(std::string_view text) {
    GbkText out(text);
    for (size_t i = 0; i < out.size();) {
        size_t len = charLength(out, i);
        if (len == 1) out[i] = static_cast<char>(foldAscii(static_cast<unsigned char>(out[i])));
        i += len;
    }
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Equal length is checked first; matchesAt then folds single bytes and compares two-byte
    // characters exactly.
    return a.size() == b.size() && matchesAt(a, 0, b, true);
}

}  // namespace ms
