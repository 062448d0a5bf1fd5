// Build-time generator of the pinyin initials table (pinyin_table.cpp) from the Unicode
// database's Unihan_Readings.txt (plain or .bz2, as Debian's unicode-data ships it).
// Usage: make_pinyin_table Unihan_Readings.txt[.bz2] OUT.cpp
//
// A character gets the first letter of every reading of kMandarin and kHanyuPinyin, so a name
// matches by any way it may be read (行 by x and by h). kHanyuPinyin lists the readings of the
// traditional dictionary and lacks most simplified forms, and kMandarin gives one reading only
// (长 only zhǎng), so the readings of the modern dictionaries (kXHC1983, kTGHZ2013) and of the
// frequency list (kHanyuPinlu) count too. Only characters of the Basic Multilingual
// Plane are kept: code page 936 has no others. Exits 1 when the file cannot be read or holds
// fewer readings than a real one, rather than building a program whose popup finds nothing.
#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

bool readAll(const char* path, std::string& out) {
    const size_t len = std::strlen(path);
    if (len > 4 && std::strcmp(path + len - 4, ".bz2") == 0) {
        FILE* f = std::fopen(path, "rb");
        if (!f) return false;
        int error = BZ_OK;
        BZFILE* bz = BZ2_bzReadOpen(&error, f, 0, 0, nullptr, 0);
        char buf[65536];
        while (error == BZ_OK) {
            const int n = BZ2_bzRead(&error, bz, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        }
        const bool ok = error == BZ_STREAM_END;
        BZ2_bzReadClose(&error, bz);
        std::fclose(f);
        return ok;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The letter a reading starts with: its first character with the tone mark taken off
// (ā -> a, ǹ -> n, ḿ -> m, ê -> e); 0 when it is none of those.
char firstLetter(std::string_view reading) {
    if (reading.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(reading[0]);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0 && reading.size() >= 2)
        cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(reading[1]) & 0x3Fu);
    else if ((c & 0xF0) == 0xE0 && reading.size() >= 3)
        cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(reading[1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(reading[2]) & 0x3Fu);
    switch (cp) {
    case 0xE0:
    case 0xE1:
    case 0x101:
    case 0x1CE:
        return 'a';
    case 0xE8:
    case 0xE9:
    case 0xEA:
    case 0x113:
    case 0x11B:
        return 'e';
    case 0xEC:
    case 0xED:
    case 0x12B:
    case 0x1D0:
        return 'i';
    case 0xF2:
    case 0xF3:
    case 0x14D:
    case 0x1D2:
        return 'o';
    case 0xF9:
    case 0xFA:
    case 0xFC:
    case 0x16B:
    case 0x1D4:
    case 0x1D6:
    case 0x1D8:
    case 0x1DA:
    case 0x1DC:
        return 'u';
    case 0x144:
    case 0x148:
    case 0x1F9:
        return 'n';
    case 0x1E3F:
        return 'm';
    default:
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pinyin_table Unihan_Readings.txt[.bz2] OUT.cpp\n");
        return 2;
    }
    std::string text;
    if (!readAll(argv[1], text)) {
        std::fprintf(stderr, "make_pinyin_table: cannot read %s (Debian: unicode-data)\n", argv[1]);
        return 1;
    }
    std::map<uint32_t, uint32_t> masks;  // code point -> bit per letter
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() < 3 || line.substr(0, 2) != "U+") continue;
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string_view::npos || tab2 == std::string_view::npos) continue;
        const std::string_view field = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const bool listed = field == "kHanyuPinyin" || field == "kXHC1983" || field == "kTGHZ2013";
        if (field != "kMandarin" && field != "kHanyuPinlu" && !listed) continue;
        const uint32_t cp =
            static_cast<uint32_t>(std::strtoul(std::string(line.substr(2, tab1 - 2)).c_str(), nullptr, 16));
        if (cp == 0 || cp > 0xFFFF) continue;
        // kMandarin: readings separated by blanks; kHanyuPinlu: "reading(count)" so; the
        // dictionaries: "place,place:reading,reading" groups separated by blanks.
        std::string_view values = line.substr(tab2 + 1);
        uint32_t& mask = masks[cp];
        size_t i = 0;
        while (i < values.size()) {
            size_t stop = values.find(' ', i);
            if (stop == std::string_view::npos) stop = values.size();
            std::string_view group = values.substr(i, stop - i);
            i = stop + 1;
            if (listed) {
                const size_t colon = group.find(':');
                if (colon == std::string_view::npos) continue;
                group.remove_prefix(colon + 1);
            }
            size_t j = 0;
            while (j <= group.size()) {
                size_t comma = group.find(',', j);
                if (comma == std::string_view::npos) comma = group.size();
                if (const char letter = firstLetter(group.substr(j, comma - j))) mask |= 1u << (letter - 'a');
                j = comma + 1;
            }
        }
        if (mask == 0) masks.erase(cp);
    }
    if (masks.size() < 20000) {
        std::fprintf(stderr, "make_pinyin_table: only %zu characters with readings in %s\n", masks.size(),
                     argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "make_pinyin_table: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated by tools/make_pinyin_table.cpp from Unihan_Readings.txt; do not edit.\n");
    std::fprintf(out, "#include \"editing/pinyin_table.h\"\n\nnamespace ms {\n\n");
    std::fprintf(out, "const PinyinInitials kPinyinInitials[] = {\n");
    for (const auto& [cp, mask] : masks) std::fprintf(out, "    {0x%04X, 0x%07X},\n", cp, mask);
    std::fprintf(out, "};\nconst unsigned kPinyinInitialsCount = %zu;\n\n}  // namespace ms\n", masks.size());
    const bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
