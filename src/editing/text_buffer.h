#pragma once
// TextBuffer: the few editor operations the editing tools need, so their logic runs against the
// real editor in the program and against an in-memory text in tests. Positions are 0-based UTF-8
// byte offsets and lines are 0-based; negative or past-the-end arguments clamp, never fail.
#include <string>

namespace ms {

class TextBuffer {
public:
    virtual ~TextBuffer() = default;

    // Search flags, as the editor's search takes them.
    static constexpr int kWholeWord = 2;
    static constexpr int kMatchCase = 4;

    virtual std::string text() const = 0;
    virtual long length() const = 0;
    virtual std::string textRange(long start, long end) const = 0;  // empty when end <= start

    virtual int lineCount() const = 0;
    virtual int lineFromPosition(long pos) const = 0;
    virtual long positionFromLine(int line) const = 0;
    virtual long lineEndPosition(int line) const = 0;  // before the line end
    virtual std::string lineText(int line) const = 0;  // with its line end

    virtual long currentPos() const = 0;
    virtual void gotoPos(long pos) = 0;
    virtual void setSel(long anchor, long caret) = 0;  // caret ends at the second position
    virtual long selectionStart() const = 0;
    virtual long selectionEnd() const = 0;

    virtual void insertTextAt(long pos, const std::string& utf8) = 0;  // caret stays put
    virtual void replaceSelection(const std::string& utf8) = 0;        // caret after the new text
    virtual void clear() = 0;  // deletes the selection, or the character after the caret

    virtual int firstVisibleLine() const = 0;
    virtual void lineScroll(int columns, int lines) = 0;
    // Unfolds what hides a line (a folded segment); answers its place among the lines shown,
    // which is what lineScroll counts. Without folding, the line itself.
    virtual int showLine(int line) { return line; }

    // Finds utf8 in [start, end); flags as above (without kMatchCase ASCII case is ignored).
    virtual bool findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                          long& foundEnd) = 0;
};

}  // namespace ms
