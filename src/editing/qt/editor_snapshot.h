#pragma once
// A copy of the editor's whole text taken without moving its gap buffer: the two halves on
// either side of the gap are read in place and copied one after the other. Asking for the text
// in one piece would first close the gap (moving everything after it), which is the cost a
// snapshot after every few keystrokes must not pay.
#include <string>

namespace ms {

class EditorControl;
class PageBuffer;

// Empty when the editor would not hand out its text.
std::string editorTextSnapshot(const EditorControl& editor);
// Appends the text to `out`; false (with `out` partly filled) when it does not fit or the editor
// would not hand it out.
bool appendEditorText(const EditorControl& editor, PageBuffer& out);

}  // namespace ms
