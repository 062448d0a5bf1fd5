/*
 * Declares the adapter whose overrides each map onto one editor call in editor_text_buffer.cpp.
 */
#pragma once
// EditorTextBuffer: the TextBuffer of the editing tools over the live code editor. It holds a
// reference only; the editor must outlive it.
#include "editing/text_buffer.h"

namespace ms {

class EditorControl;

class EditorTextBuffer : public TextBuffer {
public:
    explicit EditorTextBuffer(EditorControl& editor)
        : editor_(editor) {}

    std::string text() const override;
    long length() const override;
    std::string textRange(long start, long end) const override;

    int lineCount() const override;
    int lineFromPosition(long pos) const override;
    long positionFromLine(int line) const override;
    long lineEndPosition(int line) const override;
    std::string lineText(int line) const override;

    long currentPos() const override;
    void gotoPos(long pos) override;
    void setSel(long anchor, long caret) override;
    long selectionStart() const override;
    long selectionEnd() const override;

    void insertTextAt(long pos, const std::string& utf8) override;
    void replaceSelection(const std::string& utf8) override;
    void clear() override;

    int firstVisibleLine() const override;
    void lineScroll(int columns, int lines) override;
    // Returns the display line after making the line visible, or 0 for a negative line.
    int showLine(int line) override;

    bool findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                  long& foundEnd) override;

private:
    // Because this is a reference, the class cannot be copy-assigned, and copies share one editor.
    EditorControl& editor_;
};

}  // namespace ms
