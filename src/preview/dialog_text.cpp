#include "preview/dialog_text.h"

namespace ms {

GbkText cutDialogText(std::string_view textAfterLock) {
    int cut = -1;
    for (std::string_view marker : {"[@", "#s", "#A", "#i", "#E"}) {
        int at = findText(textAfterLock, marker, 1, true);
        if (at >= 1 && (cut < 0 || at < cut)) cut = at;
    }
    if (cut < 0) return GbkText(textAfterLock);
    return GbkText(textAfterLock.substr(0, static_cast<size_t>(cut - 1)));
}

int lineEndLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\r') return (at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    return text[at] == '\n' ? 1 : 0;
}

}  // namespace ms
