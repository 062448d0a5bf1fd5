#pragma once
// A copy of the editor's whole text taken without moving its gap buffer: the two halves on
// either side of the gap are read in place and copied one after the other. Asking for the text
// in one piece would first close the gap (moving everything after it), which is the cost a
// snapshot after every few keystrokes must not pay.
#include <string>

namespace ms {

class EditorControl;

std::string editorTextSnapshot(const EditorControl& editor);

}  // namespace ms
