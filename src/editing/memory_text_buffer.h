#pragma once
// MemoryTextBuffer: a TextBuffer over a plain string that behaves like the code editor for the
// operations the editing tools use (lines end at CR LF, LF or a lone CR; an insertion before the
// caret moves it along; whole-word search by the editor's character classes). Used where no
// window exists: tests and command-line tools. Out-of-range positions clamp to the text.
#include <algorithm>
#include <vector>

#include "editing/text_buffer.h"

namespace ms {

class MemoryTextBuffer : public TextBuffer {
public:
    explicit MemoryTextBuffer(std::string utf8 = {})
        : text_(std::move(utf8)) {}

    std::string text() const override { return text_; }
    long length() const override { return static_cast<long>(text_.size()); }
    std::string textRange(long start, long end) const override;

    int lineCount() const override;
    int lineFromPosition(long pos) const override;
    long positionFromLine(int line) const override;
    long lineEndPosition(int line) const override;
    std::string lineText(int line) const override;

    long currentPos() const override { return caret_; }
    void gotoPos(long pos) override { caret_ = anchor_ = clamp(pos); }
    void setSel(long anchor, long caret) override;
    long selectionStart() const override { return std::min(anchor_, caret_); }
    long selectionEnd() const override { return std::max(anchor_, caret_); }

    void insertTextAt(long pos, const std::string& utf8) override;
    void replaceSelection(const std::string& utf8) override;
    void clear() override;

    int firstVisibleLine() const override { return firstVisible_; }
    void lineScroll(int columns, int lines) override;

    bool findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                  long& foundEnd) override;

private:
    long clamp(long pos) const;
    // Start offsets of every line; the first is 0.
    std::vector<long> lineStarts() const;

    std::string text_;
    long caret_ = 0;
    long anchor_ = 0;
    int firstVisible_ = 0;
};

}  // namespace ms
