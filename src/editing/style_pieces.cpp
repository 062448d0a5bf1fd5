#include "editing/style_pieces.h"

#include <algorithm>

namespace ms {

void cutLongRuns(std::string_view utf8, std::vector<char>& styles) {
    // Runs over the whole window on every pass: plain indexing, one test per byte.
    const size_t n = std::min(utf8.size(), styles.size());
    const char* text = utf8.data();
    char* style = styles.data();
    size_t i = 0;
    while (i < n) {
        if (text[i] == '\r' || text[i] == '\n') {  // line ends keep their style and end runs
            ++i;
            continue;
        }
        const char s = style[i];
        size_t end = i + 1;
        while (end < n && style[end] == s && text[end] != '\r' && text[end] != '\n') ++end;
        if (s >= 0 && s < 32 && end - i > kStylePieceBytes) {
            // A new piece begins at the first character start a piece length after the last.
            const char twin = static_cast<char>(twinStyle(s));
            size_t pieceStart = i;
            bool odd = false;
            for (size_t k = i; k < end; ++k) {
                if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 &&
                    k - pieceStart >= kStylePieceBytes) {
                    pieceStart = k;
                    odd = !odd;
                }
                if (odd) style[k] = twin;
            }
        }
        i = end;
    }
}

}  // namespace ms
