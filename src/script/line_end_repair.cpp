/*
 * Copies the text, adding an LF after each CR that no LF follows; e.g. "a\rb" becomes "a\r\nb".
 */
#include "script/line_end_repair.h"

namespace ms {

std::string repairLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) out.push_back('\n');
    }
    return out;
}

}  // namespace ms
