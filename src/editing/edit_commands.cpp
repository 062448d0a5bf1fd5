/*
 * Carries out the tag, line-delete and line-select commands through the TextBuffer interface, so
 * they act the same on the live editor and on MemoryTextBuffer.
 */
#include "editing/edit_commands.h"

namespace ms {

void insertTag(TextBuffer& buffer, const std::string& tag, int offset) {
    long p = buffer.currentPos();
    buffer.insertTextAt(p, tag);
    // The offset counts from p, the insertion point, and not from wherever the caret ends up after
    // the insertion.
    buffer.gotoPos(p + offset);
}

int caretLine(const TextBuffer& buffer) { return buffer.lineFromPosition(buffer.currentPos()); }

void deleteCaretLine(TextBuffer& buffer) {
    int line = caretLine(buffer);
    // The last line has no next-line start, so its selection runs to the end of the text.
    long end = line + 1 < buffer.lineCount() ? buffer.positionFromLine(line + 1) : buffer.length();
    buffer.setSel(buffer.positionFromLine(line), end);
    buffer.clear();
}

void selectCaretLine(TextBuffer& buffer) {
    int line = caretLine(buffer);
    buffer.setSel(buffer.positionFromLine(line), buffer.lineEndPosition(line));
}

}  // namespace ms
