#pragma once
// The window of lines the refresh pass reads: 20 lines above the first visible line and about
// 20 below the last, so that labels and colours near the view are current without reading the
// whole script. Lines are 0-based editor lines; lastLine may equal the line count (it then
// stands for the end of the document). Negative inputs are treated as 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

struct RefreshWindow {
    int firstLine = 0;
    int lastLine = 0;

    bool operator==(const RefreshWindow&) const = default;
};

RefreshWindow refreshWindow(int firstVisibleLine, int linesOnScreen, int lineCount);

// One line of the window as the pass reads it: the editor's UTF-8 text, its GBK form, and for
// every GBK byte offset g (0..gbk.size()) the UTF-8 offset of the character that starts there,
// so that a GBK byte range can be styled in the editor without ending inside a character.
struct WindowLine {
    std::string utf8;
    GbkText gbk;
    std::vector<uint32_t> utf8At;
    // gbk without its leading and trailing blanks, as offsets so that a moved line stays valid.
    size_t trimFrom = 0;
    size_t trimLength = 0;

    std::string_view trimmed() const { return std::string_view(gbk).substr(trimFrom, trimLength); }

    // UTF-8 offset for a GBK offset; an offset inside a two-byte character moves to the end of
    // that character, an offset past the end counts the extra bytes one for one.
    size_t utf8Offset(size_t gbkOffset) const;
};

// Splits the window's text where the editor ends lines (CR LF, lone LF, lone CR); a text ending
// in a line end gives no empty last line, an empty text gives no lines.
std::vector<WindowLine> splitWindowLines(std::string_view utf8);

// The same split, as views into utf8 without converting them.
std::vector<std::string_view> windowLineTexts(std::string_view utf8);

// Builds one WindowLine from UTF-8 text (no line splitting).
WindowLine makeWindowLine(std::string_view utf8);

// Width in pixels of the line-number margin when the first visible line is firstVisibleLine;
// -1 means leave it as it is (a million lines and more).
int lineNumberMarginWidth(int firstVisibleLine);

}  // namespace ms
