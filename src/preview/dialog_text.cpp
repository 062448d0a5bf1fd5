/*
 * Finds where the preview dialog ends: it classifies the text line by line and cuts before the
 * first label or section-marker line.
 */
#include "preview/dialog_text.h"

#include <algorithm>

#include "script/line_classifier.h"

namespace ms {

GbkText cutDialogText(std::string_view textAfterLock) {
    const std::string_view text = textAfterLock;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = begin;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const ClassifiedLine line = classifyLine(text.substr(begin, end - begin));
        if (line.kind == LineClass::Label || isSectionMarker(line.kind))
            return GbkText(text.substr(0, begin + line.begin));
        // max(1, ...) still steps past end when end is the text's end, which ends the loop.
        begin = end + static_cast<size_t>(std::max(1, lineEndLength(text, end)));
    }
    return GbkText(text);
}

int lineEndLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\r') return (at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    return text[at] == '\n' ? 1 : 0;
}

}  // namespace ms
