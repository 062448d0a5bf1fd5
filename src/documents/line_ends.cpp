/*
 * Finds the line end most of a text's lines use, in one counting pass, and gives each kind its
 * display name.
 */
#include "documents/line_ends.h"

namespace ms {

LineEnd majorityLineEnd(std::string_view text) {
    size_t crlf = 0, lf = 0, cr = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lf;
        } else if (text[i] == '\r') {
            // A CR directly before an LF counts once, as CR LF; skipping the LF keeps it out of
            // the LF count.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    // For example, 2 LF and 2 CR LF gives CrLf, while 3 LF and 3 CR gives Lf.
    if (lf > crlf && lf >= cr) return LineEnd::Lf;
    if (cr > crlf && cr > lf) return LineEnd::Cr;
    return LineEnd::CrLf;
}

std::string_view lineEndName(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return "LF";
    case LineEnd::Cr:
        return "CR";
    default:
        return "CR LF";
    }
}

}  // namespace ms
