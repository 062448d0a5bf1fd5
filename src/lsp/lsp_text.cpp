/*
 * Converts between columns in the client's units and byte offsets in GBK lines, and between file
 * URIs and paths. Both column functions walk the line one character at a time through unitsAt, so
 * they agree on what each character counts; byteOffsetOfCharacters counts characters with no units
 * at all. pathOfUri percent-decodes and drops a drive path's leading slash, and uriOfPath
 * percent-encodes and adds it back.
 */
#include "lsp/lsp_text.h"

#include "common/gbk_text.h"
#include "common/text_codec.h"

namespace ms::lsp {

namespace {

// Units of the character starting at i and its byte length.
int unitsAt(std::string_view line, size_t i, PositionUnits kind, size_t* bytes) {
    *bytes = charLength(line, i);
    if (*bytes == 1) {
        // A lone lead byte at the end decodes as U+FFFD, which is three UTF-8 bytes.
        const bool lone = static_cast<unsigned char>(line[i]) >= 0x80;
        return kind == PositionUnits::Utf8 && lone ? 3 : 1;
    }
    // The UTF-8 length decides both measures: a 4-byte form needs a UTF-16 surrogate pair,
    // anything shorter one unit, so a character of 3 UTF-8 bytes counts 3 under Utf8 and 1 under
    // Utf16.
    const size_t utf8 = utf8Length(line.substr(i, 2));
    if (kind == PositionUnits::Utf8) return static_cast<int>(utf8);
    return utf8 > 3 ? 2 : 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

size_t byteOffsetOfUnits(std::string_view gbkLine, long long units, PositionUnits kind) {
    size_t i = 0;
    // Units of zero or less give 0. For example, units 1 before a character of 3 UTF-8 units
    // leaves -2, so the loop stops at byte 0.
    while (i < gbkLine.size() && units > 0) {
        size_t bytes = 1;
        units -= unitsAt(gbkLine, i, kind, &bytes);
        if (units < 0) break;  // inside the character: its start
        i += bytes;
    }
    return i;
}

long long unitsOfByteOffset(std::string_view gbkLine, size_t byteOffset, PositionUnits kind) {
    long long units = 0;
    size_t i = 0;
    // Each character starting before byteOffset is counted whole, so an offset inside a two-byte
    // character counts all of its units.
    while (i < gbkLine.size() && i < byteOffset) {
        size_t bytes = 1;
        units += unitsAt(gbkLine, i, kind, &bytes);
        i += bytes;
    }
    return units;
}

size_t byteOffsetOfCharacters(std::string_view gbkLine, int characters) {
    size_t i = 0;
    for (int c = 0; c < characters && i < gbkLine.size(); ++c) i += charLength(gbkLine, i);
    return i;
}

std::string pathOfUri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || !equalsIgnoreCase(uri.substr(0, scheme.size()), scheme)) return {};
    std::string_view rest = uri.substr(scheme.size());
    // "file://host/share" names a network share; "file:///x" a local path.
    std::string path = rest.empty() || rest.front() != '/' ? "//" : "";
    for (size_t i = 0; i < rest.size(); ++i) {
        // A '%' without two hex digits after it is copied as it is; decoded bytes are appended
        // raw, so escaped UTF-8 comes back as its bytes.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
            hexValue(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path.push_back(rest[i]);
        }
    }
    // "/c:/x" is the drive path "c:/x".
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
        ((path[1] >= 'a' && path[1] <= 'z') || (path[1] >= 'A' && path[1] <= 'Z')))
        path.erase(0, 1);
    return path;
}

std::string uriOfPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string uri = "file://";
    if (p.size() >= 2 && p[1] == ':') uri += '/';
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : p) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

}  // namespace ms::lsp
