/*
 * Implements TextBuffer over the referenced EditorControl. Nearly every call forwards one-to-one
 * to the editor's method of the same name, with no conversion of positions or text. clear() and
 * showLine() instead send Scintilla messages straight to the editor.
 */
#include "editing/qt/editor_text_buffer.h"

#include <Qsci/qsciscintillabase.h>

#include "editing/qt/editor_control.h"

namespace ms {

std::string EditorTextBuffer::text() const { return editor_.text(); }
long EditorTextBuffer::length() const { return editor_.length(); }
std::string EditorTextBuffer::textRange(long start, long end) const { return editor_.textRange(start, end); }

int EditorTextBuffer::lineCount() const { return editor_.lineCount(); }
int EditorTextBuffer::lineFromPosition(long pos) const { return editor_.lineFromPosition(pos); }
long EditorTextBuffer::positionFromLine(int line) const { return editor_.positionFromLine(line); }
long EditorTextBuffer::lineEndPosition(int line) const { return editor_.lineEndPosition(line); }
std::string EditorTextBuffer::lineText(int line) const { return editor_.lineText(line); }

long EditorTextBuffer::currentPos() const { return editor_.currentPos(); }
void EditorTextBuffer::gotoPos(long pos) { editor_.gotoPos(pos); }
void EditorTextBuffer::setSel(long anchor, long caret) { editor_.setSel(anchor, caret); }
long EditorTextBuffer::selectionStart() const { return editor_.selectionStart(); }
long EditorTextBuffer::selectionEnd() const { return editor_.selectionEnd(); }

// The text goes to the editor as given; the caller must already have it in UTF-8.
void EditorTextBuffer::insertTextAt(long pos, const std::string& utf8) { editor_.insertTextAt(pos, utf8); }
void EditorTextBuffer::replaceSelection(const std::string& utf8) { editor_.replaceSelection(utf8); }
// The editor's own clear() empties the whole document; this is the one-character delete.
void EditorTextBuffer::clear() { editor_.send(QsciScintillaBase::SCI_CLEAR); }

int EditorTextBuffer::firstVisibleLine() const { return editor_.firstVisibleLine(); }
void EditorTextBuffer::lineScroll(int columns, int lines) { editor_.lineScroll(columns, lines); }

int EditorTextBuffer::showLine(int line) {
    if (line < 0) return 0;
    editor_.send(QsciScintillaBase::SCI_ENSUREVISIBLE, static_cast<uintptr_t>(line));
    return static_cast<int>(
        editor_.send(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<uintptr_t>(line)));
}

// foundStart and foundEnd are filled only as far as editor_.findText fills them; the flags pass
// through unchanged.
bool EditorTextBuffer::findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                                long& foundEnd) {
    return editor_.findText(flags, start, end, utf8, foundStart, foundEnd);
}

}  // namespace ms
