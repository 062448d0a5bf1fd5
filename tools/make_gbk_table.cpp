// Build-time generator of the program's code page 936 table (gbk_table.cpp), so that the
// program itself needs no converter at run time on any system. Usage: make_gbk_table OUT.cpp
//
// Every double-byte code gets the character it has in the C library's CP936 converter; the
// user-defined areas get the private use characters Windows gives them; codes CP936 leaves
// undefined get their GB18030 character when no other code already stands for it. A code that
// ends with no character decodes as its separate bytes. Exits 1 when the converter is missing
// or the result looks incomplete, rather than building a program that would damage scripts.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

char16_t convertOne(iconv_t cd, const unsigned char* in, size_t len) {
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
}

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

// Six codes whose current GB18030 characters lie outside the basic plane; converters that
// decode only the basic plane leave them out, so they keep the private use characters the
// first edition of GB18030 gave them.
char16_t firstEditionCharacter(unsigned code) {
    switch (code) {
    case 0xFE51:
        return 0xE816;
    case 0xFE52:
        return 0xE817;
    case 0xFE53:
        return 0xE818;
    case 0xFE6C:
        return 0xE831;
    case 0xFE76:
        return 0xE83B;
    case 0xFE91:
        return 0xE855;
    default:
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gbk_table OUT.cpp\n");
        return 1;
    }
    iconv_t cp936 = iconv_open("UTF-16LE", "CP936");
    iconv_t gb18030 = iconv_open("UTF-16LE", "GB18030");
    if (cp936 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "make_gbk_table: the C library has no CP936 converter\n");
        return 1;
    }
    const unsigned char euroByte = 0x80;
    char16_t euro = convertOne(cp936, &euroByte, 1);
    if (!euro) euro = 0x20AC;

    constexpr unsigned kTrails = 0xFE - 0x40 + 1;
    std::vector<char16_t> table(126 * kTrails, 0);
    std::set<char16_t> used{euro};
    auto at = [&](unsigned lead, unsigned trail) -> char16_t& {
        return table[(lead - 0x81) * kTrails + (trail - 0x40)];
    };
    int fromCp936 = 0, fromUserAreas = 0, fromGb18030 = 0, asBytes = 0;
    // Pass 1: the code page itself; a character a second code also decodes to stays with the
    // first code, so that every character has one form to encode back to.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            char16_t u = convertOne(cp936, pair, 2);
            if (!u) u = userDefined(lead, trail);
            if (!u || used.count(u)) continue;
            (convertOne(cp936, pair, 2) ? fromCp936 : fromUserAreas)++;
            at(lead, trail) = u;
            used.insert(u);
        }
    // Pass 2: what CP936 leaves undefined.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F || at(lead, trail)) continue;
            const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            char16_t u = convertOne(gb18030, pair, 2);
            if (!u) u = firstEditionCharacter(lead * 256 + trail);
            if (!u || used.count(u) || (u >= 0xF700 && u <= 0xF7FF)) {
                ++asBytes;
                continue;
            }
            ++fromGb18030;
            at(lead, trail) = u;
            used.insert(u);
        }
    if (cp936 != reinterpret_cast<iconv_t>(-1)) iconv_close(cp936);
    if (gb18030 != reinterpret_cast<iconv_t>(-1)) iconv_close(gb18030);
    if (fromCp936 < 21000 || fromUserAreas + fromCp936 + fromGb18030 < 23900) {
        std::fprintf(stderr, "make_gbk_table: table incomplete (%d CP936, %d user, %d GB18030)\n", fromCp936,
                     fromUserAreas, fromGb18030);
        return 1;
    }

    std::string out;
    out += "// Generated by tools/make_gbk_table.cpp at build time; do not edit.\n";
    out += "// " + std::to_string(fromCp936) + " codes from CP936, " + std::to_string(fromUserAreas) +
           " user-defined, " + std::to_string(fromGb18030) + " from GB18030, " + std::to_string(asBytes) +
           " left as bytes.\n";
    out += "#include \"common/gbk_table.h\"\n\nnamespace ms {\n\n";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(euro));
    out += "const char16_t kGbkByte80 = " + std::string(buf) + ";\n\n";
    out += "const char16_t kGbkPairs[kGbkPairCount] = {\n";
    for (size_t i = 0; i < table.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%04X,", static_cast<unsigned>(table[i]));
        out += buf;
        out += (i % 12 == 11) ? "\n" : " ";
    }
    out += "\n};\n\n}  // namespace ms\n";

    // Written only when changed, so a rebuild of the generator does not rebuild the library.
    std::string old;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) old.append(chunk, n);
        std::fclose(f);
    }
    if (old == out) return 0;
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_gbk_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
