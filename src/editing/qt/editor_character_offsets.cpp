#include "editing/qt/editor_character_offsets.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <string_view>

namespace ms {

namespace {
using Base = QsciScintillaBase;

// Bytes of the UTF-8 character starting at s[0] and the UTF-16 code units it takes. A byte that
// starts no well-formed character stands alone and takes one unit, as QString::fromUtf8 gives
// it one replacement character and Scintilla's own index counts it once.
struct Step {
    size_t bytes;
    long units;
};
Step stepAt(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    size_t len = 1;
    char32_t cp = b0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    }
    if (len == 1) return {1, 1};
    if (s.size() < len) return {1, 1};
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return {1, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {1, 1};
    return {len, len == 4 ? 2L : 1L};
}

// Code units of the characters that lie wholly within the first `bytes` bytes of s.
long unitsIn(std::string_view s, size_t bytes) {
    long units = 0;
    for (size_t i = 0; i < bytes && i < s.size();) {
        const Step st = stepAt(s.substr(i));
        if (i + st.bytes > bytes) break;
        i += st.bytes;
        units += st.units;
    }
    return units;
}

// Bytes of the longest prefix of s that holds at most `units` code units.
size_t bytesForUnits(std::string_view s, long units) {
    size_t i = 0;
    while (i < s.size()) {
        const Step st = stepAt(s.substr(i));
        if (st.units > units) break;
        units -= st.units;
        i += st.bytes;
    }
    return i;
}

long send(const Base& e, unsigned int message, unsigned long w = 0, long l = 0) {
    return e.SendScintilla(message, w, l);
}

std::string_view range(const Base& e, long start, long end) {
    if (end <= start) return {};
    const char* p = reinterpret_cast<const char*>(
        e.SendScintilla(Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return p ? std::string_view(p, static_cast<size_t>(end - start)) : std::string_view();
}

long lineStart(const Base& e, long line) {
    return send(e, Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}
}  // namespace

bool EditorCharacterOffsets::hasIndex() const {
    return send(editor_, Base::SCI_GETLINECHARACTERINDEX) & Base::SC_LINECHARACTERINDEX_UTF16;
}

long EditorCharacterOffsets::lineOffset(int line) const {
    if (hasIndex())
        return send(editor_, Base::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                    Base::SC_LINECHARACTERINDEX_UTF16);
    // Scintilla's own count; it never moves the text's gap, unlike a pointer to the range would.
    return send(editor_, Base::SCI_COUNTCODEUNITS, 0UL, lineStart(editor_, line));
}

long EditorCharacterOffsets::count() const {
    const long lastLine = send(editor_, Base::SCI_GETLINECOUNT) - 1;
    const std::string_view last =
        range(editor_, lineStart(editor_, lastLine), send(editor_, Base::SCI_GETLENGTH));
    return lineOffset(static_cast<int>(lastLine)) + unitsIn(last, last.size());
}

long EditorCharacterOffsets::offsetOf(long position) const {
    position = std::clamp(position, 0L, send(editor_, Base::SCI_GETLENGTH));
    const long line = send(editor_, Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = lineStart(editor_, line);
    const long lines = send(editor_, Base::SCI_GETLINECOUNT);
    const long end = line + 1 < lines ? lineStart(editor_, line + 1) : send(editor_, Base::SCI_GETLENGTH);
    // The whole line, so that a position inside a character is seen as such.
    return lineOffset(static_cast<int>(line)) +
           unitsIn(range(editor_, start, end), static_cast<size_t>(position - start));
}

long EditorCharacterOffsets::positionOf(long offset) const {
    const long length = send(editor_, Base::SCI_GETLENGTH);
    if (offset <= 0) return 0;
    const long lines = send(editor_, Base::SCI_GETLINECOUNT);
    long line = 0;
    if (hasIndex()) {
        line = send(editor_, Base::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                    Base::SC_LINECHARACTERINDEX_UTF16);
        line = std::clamp(line, 0L, lines - 1);
    } else {
        // Without the index, line by line from the top, each line counted by Scintilla.
        long before = 0;
        for (; line + 1 < lines; ++line) {
            const long units =
                send(editor_, Base::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart(editor_, line)),
                     lineStart(editor_, line + 1));
            if (before + units > offset) break;
            before += units;
        }
    }
    const long start = lineStart(editor_, line);
    const long end = line + 1 < lines ? lineStart(editor_, line + 1) : length;
    const long within = offset - lineOffset(static_cast<int>(line));
    if (within <= 0) return start;
    return start + static_cast<long>(bytesForUnits(range(editor_, start, end), within));
}

}  // namespace ms
