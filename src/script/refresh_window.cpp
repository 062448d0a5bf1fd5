#include "script/refresh_window.h"

#include <algorithm>

#include "common/text_codec.h"

namespace ms {

RefreshWindow refreshWindow(int firstVisibleLine, int linesOnScreen, int lineCount) {
    firstVisibleLine = std::max(firstVisibleLine, 0);
    linesOnScreen = std::max(linesOnScreen, 0);
    lineCount = std::max(lineCount, 0);
    RefreshWindow w;
    w.firstLine = firstVisibleLine > 20 ? firstVisibleLine - 20 : 0;
    long long last = static_cast<long long>(w.firstLine) + linesOnScreen + 40;
    w.lastLine = static_cast<int>(std::min<long long>(last, lineCount));
    if (w.lastLine < w.firstLine) w.lastLine = w.firstLine;
    return w;
}

namespace {
// Length of the UTF-8 sequence starting at i, checked against its continuation bytes; a byte
// that starts no valid sequence counts as one character of its own.
size_t sequenceLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80                   ? 1
               : (c >= 0xC2 && c <= 0xDF) ? 2
               : (c >= 0xE0 && c <= 0xEF) ? 3
               : (c >= 0xF0 && c <= 0xF4) ? 4
                                          : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}
}  // namespace

WindowLine makeWindowLine(std::string_view utf8) {
    WindowLine line;
    line.utf8.assign(utf8);
    line.gbk.reserve(utf8.size());
    line.utf8At.reserve(utf8.size() + 1);
    for (size_t i = 0; i < utf8.size();) {
        size_t n = sequenceLength(utf8, i);
        if (n == 1 && static_cast<unsigned char>(utf8[i]) < 0x80) {
            line.gbk.push_back(utf8[i]);
            line.utf8At.push_back(static_cast<uint32_t>(i));
        } else {
            // Converted one character at a time so each GBK character maps to exactly one
            // editor character, even where the editor holds characters GBK has no form for.
            // utf8At has one entry per GBK byte, so growing it to the new length maps them.
            appendUtf8AsGbk(line.gbk, utf8.substr(i, n));
            line.utf8At.resize(line.gbk.size(), static_cast<uint32_t>(i));
        }
        i += n;
    }
    line.utf8At.push_back(static_cast<uint32_t>(utf8.size()));
    line.trimFrom = leadingBlankBytes(line.gbk);
    line.trimLength = lengthWithoutTrailingBlanks(std::string_view(line.gbk).substr(line.trimFrom));
    return line;
}

size_t WindowLine::utf8Offset(size_t gbkOffset) const {
    if (gbkOffset >= gbk.size()) return utf8.size() + (gbkOffset - gbk.size());
    size_t u = utf8At[gbkOffset];
    // Inside a character (its start lies before this byte): round up to the next character.
    if (gbkOffset > 0 && utf8At[gbkOffset - 1] == u) {
        size_t g = gbkOffset;
        while (g < gbk.size() && utf8At[g] == u) ++g;
        return g < gbk.size() ? utf8At[g] : utf8.size();
    }
    return u;
}

std::vector<std::string_view> windowLineTexts(std::string_view utf8) {
    // Window line k must be editor line first + k, so the text splits where the editor ends a
    // line: CR LF, a lone LF or a lone CR. Scripts kept on Linux servers end lines in LF only.
    std::vector<std::string_view> lines;
    const size_t size = utf8.size();
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && utf8[end] != '\r' && utf8[end] != '\n') ++end;
        lines.push_back(utf8.substr(start, end - start));
        if (end == size) break;
        start = end + ((utf8[end] == '\r' && end + 1 < size && utf8[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::vector<WindowLine> splitWindowLines(std::string_view utf8) {
    std::vector<WindowLine> lines;
    for (std::string_view text : windowLineTexts(utf8)) lines.push_back(makeWindowLine(text));
    return lines;
}

int lineNumberMarginWidth(int firstVisibleLine) {
    long long n = static_cast<long long>(firstVisibleLine) + 20;
    if (n < 100) return 20;
    if (n < 1000) return 30;
    if (n < 10000) return 38;
    if (n < 100000) return 47;
    if (n < 1000000) return 60;
    return -1;
}

}  // namespace ms
