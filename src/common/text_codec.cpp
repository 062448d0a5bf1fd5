#include "common/text_codec.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace ms {

namespace {

constexpr char16_t kInvalid = 0xFFFD;

// Tables built once from the C library's CP936 converter (the Windows table), completed with
// the user-defined areas that Windows maps to the private use area.
struct Cp936Tables {
    std::array<char16_t, 65536> decode{};  // index lead*256+trail; 0 means no character
    std::array<uint16_t, 65536> encode{};  // UTF-16 unit -> bytes (high byte first); 0 = none
};

char16_t userDefined(unsigned lead, unsigned trail) {
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<char16_t>(0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1));
    if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<char16_t>(0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1));
    if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F) {
        unsigned t = trail < 0x7F ? trail - 0x40 : trail - 0x41;
        return static_cast<char16_t>(0xE4C6 + (lead - 0xA1) * 96 + t);
    }
    return 0;
}

std::unique_ptr<Cp936Tables> buildTables() {
    auto t = std::make_unique<Cp936Tables>();
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    auto decodeBytes = [&](const char* in, size_t len) -> char16_t {
        if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
        char inBuf[2];
        std::memcpy(inBuf, in, len);
        char outBuf[8];
        char* ip = inBuf;
        char* op = outBuf;
        size_t inLeft = len, outLeft = sizeof outBuf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
            sizeof outBuf - outLeft != 2)
            return 0;
        return static_cast<char16_t>(static_cast<unsigned char>(outBuf[0]) |
                                     (static_cast<unsigned char>(outBuf[1]) << 8));
    };
    for (unsigned b = 0; b < 0x80; ++b) t->decode[b] = static_cast<char16_t>(b);
    {
        char one = static_cast<char>(0x80);
        char16_t euro = decodeBytes(&one, 1);
        t->decode[0x80] = euro ? euro : 0x20AC;
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char16_t u = decodeBytes(pair, 2);
            if (!u) u = userDefined(lead, trail);
            t->decode[lead * 256 + trail] = u;
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // Encoding table: first the single bytes, then pairs; the first form found wins.
    for (unsigned b = 1; b <= 0x80; ++b)
        if (char16_t u = t->decode[b]) t->encode[u] = static_cast<uint16_t>(b);
    for (unsigned code = 0x8140; code <= 0xFEFE; ++code)
        if (char16_t u = t->decode[code]; u && !t->encode[u]) t->encode[u] = static_cast<uint16_t>(code);
    return t;
}

const Cp936Tables& tables() {
    static std::once_flag once;
    static std::unique_ptr<Cp936Tables> instance;
    std::call_once(once, [] { instance = buildTables(); });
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
    size_t end = gbk.find('\0');
    if (end != std::string_view::npos) gbk = gbk.substr(0, end);
    std::string out;
    if (gbk.empty()) return out;
    const auto& t = tables();
    out.reserve(gbk.size() + gbk.size() / 2);
    size_t i = 0;
    const size_t n = gbk.size();
    while (i < n) {
        // Copy ASCII runs in one go: most script text is ASCII.
        size_t run = i;
        while (run < n && static_cast<unsigned char>(gbk[run]) < 0x80) ++run;
        if (run > i) {
            out.append(gbk.data() + i, run - i);
            i = run;
            if (i >= n) break;
        }
        unsigned char lead = static_cast<unsigned char>(gbk[i]);
        if (lead == 0x80) {
            appendUtf8(out, t.decode[0x80]);
            ++i;
            continue;
        }
        if (lead == 0xFF || i + 1 >= n) {
            appendUtf8(out, kInvalid);
            ++i;
            continue;
        }
        unsigned char trail = static_cast<unsigned char>(gbk[i + 1]);
        if (!isTrailByte(trail)) {
            appendUtf8(out, kInvalid);  // the lead alone is bad; the next byte starts afresh
            ++i;
            continue;
        }
        char16_t u = t.decode[lead * 256 + trail];
        appendUtf8(out, u ? u : kInvalid);
        i += 2;
    }
    return out;
}

GbkText toGbk(std::string_view utf8, size_t* replaced) {
    GbkText out;
    size_t bad = 0;
    if (!utf8.empty()) {
        const auto& t = tables();
        out.reserve(utf8.size());
        size_t i = 0;
        const size_t n = utf8.size();
        while (i < n) {
            size_t run = i;
            while (run < n && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
            if (run > i) {
                out.append(utf8.data() + i, run - i);
                i = run;
                if (i >= n) break;
            }
            bool invalid = false;
            char32_t cp = nextCodePoint(utf8, i, &invalid);
            uint16_t code = (!invalid && cp < 0x10000) ? t.encode[cp] : 0;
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
    }
    if (replaced) *replaced = bad;
    return out;
}

size_t countUnencodable(std::string_view utf8) {
    size_t bad = 0;
    toGbk(utf8, &bad);
    return bad;
}

std::string utf16ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t k) -> char16_t {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        char16_t u = unitAt(k);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kInvalid : u);
    }
    return out;
}

size_t utf8Length(std::string_view gbk) { return toUtf8(gbk).size(); }

}  // namespace ms
