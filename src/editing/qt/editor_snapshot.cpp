#include "editing/qt/editor_snapshot.h"

#include <cstring>

#include "editing/qt/editor_control.h"

namespace ms {

std::string editorTextSnapshot(const EditorControl& editor) {
    const long length = editor.length();
    if (length <= 0) return {};
    long gap = static_cast<long>(editor.send(QsciScintillaBase::SCI_GETGAPPOSITION));
    if (gap < 0 || gap > length) gap = length;
    // Filled by appending: a string made at full length first would be zeroed in vain, a pass
    // over tens of megabytes of fresh memory in a large script.
    std::string out;
    out.reserve(static_cast<size_t>(length));
    // A range that ends at the gap or starts at it is answered in place.
    if (gap > 0) {
        const auto* head =
            reinterpret_cast<const char*>(editor.send(QsciScintillaBase::SCI_GETRANGEPOINTER, 0, gap));
        if (!head) return {};
        out.append(head, static_cast<size_t>(gap));
    }
    if (gap < length) {
        const auto* tail = reinterpret_cast<const char*>(
            editor.send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<uintptr_t>(gap), length - gap));
        if (!tail) return {};
        out.append(tail, static_cast<size_t>(length - gap));
    }
    return out;
}

}  // namespace ms
