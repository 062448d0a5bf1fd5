#include "editing/qt/editor_snapshot.h"

#include <algorithm>
#include <cstring>

#include "common/page_buffer.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
// Hands the text to `take` as the one or two runs on either side of the gap; false when the
// editor would not give a run in place.
template <typename Take>
bool forEachTextRun(const EditorControl& editor, Take take) {
    const long length = editor.length();
    if (length <= 0) return true;
    long gap = static_cast<long>(editor.send(QsciScintillaBase::SCI_GETGAPPOSITION));
    if (gap < 0 || gap > length) gap = length;
    // A range that ends at the gap or starts at it is answered in place.
    if (gap > 0) {
        const auto* head =
            reinterpret_cast<const char*>(editor.send(QsciScintillaBase::SCI_GETRANGEPOINTER, 0, gap));
        if (!head || !take(std::string_view(head, static_cast<size_t>(gap)))) return false;
    }
    if (gap < length) {
        const auto* tail = reinterpret_cast<const char*>(
            editor.send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<uintptr_t>(gap), length - gap));
        if (!tail || !take(std::string_view(tail, static_cast<size_t>(length - gap)))) return false;
    }
    return true;
}
}  // namespace

std::string editorTextSnapshot(const EditorControl& editor) {
    // Filled by appending: a string made at full length first would be zeroed in vain, a pass
    // over tens of megabytes of fresh memory in a large script.
    std::string out;
    out.reserve(static_cast<size_t>(std::max(0L, editor.length())));
    if (!forEachTextRun(editor, [&out](std::string_view run) {
            out.append(run);
            return true;
        }))
        return {};
    return out;
}

bool appendEditorText(const EditorControl& editor, PageBuffer& out) {
    return forEachTextRun(editor, [&out](std::string_view run) { return out.append(run); });
}

}  // namespace ms
