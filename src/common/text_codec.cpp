#include "common/text_codec.h"

#include <array>
#include <memory>
#include <mutex>

#include "common/gbk_table.h"
#include "common/huge_pages.h"

namespace ms {

namespace {

constexpr char16_t kInvalid = 0xFFFD;
constexpr char16_t kSignature = 0xFEFF;

struct EncodeTable {
    std::array<uint16_t, 65536> code{};  // UTF-16 unit -> bytes (high byte first); 0 = none
};

std::unique_ptr<EncodeTable> buildEncodeTable() {
    auto t = std::make_unique<EncodeTable>();
    t->code[kGbkByte80] = 0x80;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (char16_t u = kGbkPairs[(lead - 0x81) * kGbkTrailCount + (trail - 0x40)])
                t->code[u] = static_cast<uint16_t>(lead * 256 + trail);
    return t;
}

const EncodeTable& encodeTable() {
    static std::once_flag once;
    static std::unique_ptr<EncodeTable> instance;
    std::call_once(once, [] { instance = buildEncodeTable(); });
    return *instance;
}

inline bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Reads one code point of UTF-8 at s[i]; advances i. Invalid sequences give kInvalid and
// advance by one byte.
char32_t nextCodePoint(std::string_view s, size_t& i, bool* invalid) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    *invalid = false;
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        *invalid = true;
        ++i;
        return kInvalid;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            *invalid = true;
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *invalid = true;
        ++i;
        return kInvalid;
    }
    i += extra + 1;
    return cp;
}

// ASCII is the same in both encodings and most script text is ASCII: the run that starts at i is
// copied in one go. Returns where the run ends.
size_t copyAsciiRun(std::string& out, std::string_view in, size_t i) {
    size_t run = i;
    while (run < in.size() && static_cast<unsigned char>(in[run]) < 0x80) ++run;
    out.append(in.data() + i, run - i);
    return run;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kInvalid;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string toUtf8(std::string_view gbk) {
    std::string out;
    if (gbk.empty()) return out;
    reserveLarge(out, gbk.size() + gbk.size() / 2);
    appendGbkAsUtf8(out, gbk);
    return out;
}

void appendGbkAsUtf8(std::string& out, std::string_view gbk) {
    // Decoded into a small buffer that is appended when full: a growing string checked for room
    // at every byte costs more than the decoding itself in a file of tens of megabytes.
    char buf[16384];
    size_t used = 0;
    // Every character GBK decodes to is in the basic plane, so it takes at most 3 bytes.
    auto put = [&buf, &used](char32_t cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kInvalid;
        if (cp < 0x80) {
            buf[used++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            buf[used++] = static_cast<char>(0xC0 | (cp >> 6));
            buf[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            buf[used++] = static_cast<char>(0xE0 | (cp >> 12));
            buf[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    size_t i = 0;
    const size_t n = gbk.size();
    while (i < n) {
        if (used > sizeof buf - 3) {
            out.append(buf, used);
            used = 0;
        }
        const unsigned char lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            buf[used++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if (lead == 0x80) {
            put(kGbkByte80);
            ++i;
            continue;
        }
        char16_t u = 0;
        if (lead != 0xFF && i + 1 < n) {
            const unsigned char trail = static_cast<unsigned char>(gbk[i + 1]);
            if (isTrailByte(trail)) u = kGbkPairs[(lead - 0x81) * kGbkTrailCount + (trail - 0x40)];
        }
        if (u) {
            put(u);
            i += 2;
        } else {
            // The byte alone; the next byte starts afresh.
            put(kStrayByteBase + lead);
            ++i;
        }
    }
    out.append(buf, used);
}

GbkText toGbk(std::string_view utf8, size_t* replaced) {
    GbkText out;
    out.reserve(utf8.size());
    const size_t bad = appendUtf8AsGbk(out, utf8);
    if (replaced) *replaced = bad;
    return out;
}

size_t appendUtf8AsGbk(GbkText& out, std::string_view utf8) {
    size_t bad = 0;
    if (utf8.empty()) return bad;
    const auto& t = encodeTable();
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        i = copyAsciiRun(out, utf8, i);
        if (i >= n) break;
        bool invalid = false;
        char32_t cp = nextCodePoint(utf8, i, &invalid);
        if (!invalid && cp == kSignature) continue;
        uint16_t code = 0;
        if (!invalid && cp >= kStrayByteBase + 0x80 && cp <= kStrayByteBase + 0xFF)
            code = static_cast<uint16_t>(cp - kStrayByteBase);
        else if (!invalid && cp < 0x10000) code = t.code[cp];
        if (!code) {
            out.push_back('?');
            ++bad;
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return bad;
}

size_t countUnencodable(std::string_view utf8) {
    size_t bad = 0;
    toGbk(utf8, &bad);
    return bad;
}

namespace {

// Bytes of a UTF-16 file that are no character: a surrogate without its partner, and a last
// byte without its pair. Files keep them, byte for byte, in the editor text as byte sequences no
// valid UTF-8 text holds (and no character typed or pasted can give): a lone surrogate unit u as
// the three bytes UTF-8 would give it were it a character (ED A0..BF 80..BF), the odd last byte b
// as an overlong three-byte form (E0 80..83 80..BF). The editor shows them as bytes.
void appendLoneUnit(std::string& out, char16_t u) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
}

void appendOddByte(std::string& out, unsigned char b) {
    out.push_back(static_cast<char>(0xE0));
    out.push_back(static_cast<char>(0x80 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
}

std::string utf16Decode(std::string_view bytes, bool bigEndian, bool stopAtZero, bool keepStray) {
    std::string out;
    reserveLarge(out, bytes.size() + bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t k) -> char16_t {
        const auto first = static_cast<unsigned char>(bytes[2 * k]);
        const auto second = static_cast<unsigned char>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        if (u == 0 && stopAtZero) return out;
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (keepStray) appendLoneUnit(out, u);
            else appendUtf8(out, kInvalid);
        } else {
            appendUtf8(out, u);
        }
    }
    if (keepStray && bytes.size() % 2 != 0) appendOddByte(out, static_cast<unsigned char>(bytes.back()));
    return out;
}

}  // namespace

std::string utf16ToUtf8(std::string_view bytes) { return utf16Decode(bytes, false, true, false); }

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    return utf16Decode(bytes, bigEndian, false, true);
}

std::string encodeUtf16(std::string_view utf8, bool bigEndian, size_t* replaced) {
    std::string out;
    out.reserve(utf8.size() * 2);
    size_t bad = 0;
    auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    };
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    auto continuation = [&](size_t k) { return k < utf8.size() && (byteAt(k) & 0xC0) == 0x80; };
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = byteAt(i);
        if ((c == 0xED || c == 0xE0) && continuation(i + 1) && continuation(i + 2)) {
            const unsigned second = byteAt(i + 1), third = byteAt(i + 2);
            if (c == 0xED && second >= 0xA0) {  // a lone surrogate kept from the file
                put(static_cast<char32_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
                i += 3;
                continue;
            }
            if (c == 0xE0 && second <= 0x83) {
                // The odd last byte of the file: only the end of the text can hold it again.
                if (i + 3 == utf8.size()) {
                    out.push_back(static_cast<char>(((second & 0x03) << 6) | (third & 0x3F)));
                } else {
                    put(kInvalid);
                    ++bad;
                }
                i += 3;
                continue;
            }
        }
        bool invalid = false;
        const char32_t cp = nextCodePoint(utf8, i, &invalid);
        if (invalid) ++bad;
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    if (replaced) *replaced = bad;
    return out;
}

size_t utf8Length(std::string_view gbk) { return toUtf8(gbk).size(); }

}  // namespace ms
