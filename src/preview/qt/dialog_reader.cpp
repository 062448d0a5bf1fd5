#include "preview/qt/dialog_reader.h"

#include <algorithm>

#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "preview/dialog_text.h"

namespace ms {

GbkText readDialogAfter(const EditorControl& editor, int lockedLine) {
    const long length = editor.length();
    const long lineEnd = editor.lineEndPosition(lockedLine);
    if (lineEnd >= length) return {};
    const long start = lineEnd + lineEndLength(editor.textRange(lineEnd, std::min(lineEnd + 2, length)), 0);
    // The dialog usually ends a few lines on, at the next label or section marker; converting
    // the whole rest of the script on every caret move would cost time for nothing.
    for (long piece = 4096;; piece *= 4) {
        const long end = std::min(start + piece, length);
        const GbkText text = toGbk(editor.textRange(start, end));
        GbkText dialog = cutDialogText(text);
        if (end == length) return dialog;
        // A character cut at the piece's end becomes a replacement; a marker found well before
        // it is the one the whole text gives.
        if (dialog.size() + 8 <= text.size()) return dialog;
    }
}

}  // namespace ms
