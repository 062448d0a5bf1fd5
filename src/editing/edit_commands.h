#pragma once
// The editor's line and tag commands, as sequences of editor operations. Tags are ASCII, so a
// caret offset in characters equals one in UTF-8 bytes.
#include <string>

#include "editing/text_buffer.h"

namespace ms {

// Inserts tag at the caret (a selection is kept, not replaced) and puts the caret offset bytes
// after the insertion point.
void insertTag(TextBuffer& buffer, const std::string& tag, int offset);

// The caret's line, 0-based: the line "锁定当前行" locks.
int caretLine(const TextBuffer& buffer);

// Removes the caret's line with its line end (whatever form it has), so the next line moves up;
// on the last line its text goes and the line end before it stays.
void deleteCaretLine(TextBuffer& buffer);

// Selects the caret's line without its line end.
void selectCaretLine(TextBuffer& buffer);

}  // namespace ms
