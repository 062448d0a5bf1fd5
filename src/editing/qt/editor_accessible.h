#pragma once
// EditorAccessible: what an assistive tool (a screen reader) sees of the code editor: an
// editable multi-line text with the text, caret, selections, boundaries of characters, words,
// sentences and lines, character geometry, and editing. Offsets are UTF-16 code units, as
// QString indexes them and as Qt's own text widgets answer. Every answer is computed when asked
// and looks at one line, or at the lines it names, never at the whole text, except text() of
// the whole range. Offsets out of range are clamped to the text; a start after its end gives
// empty text and changes nothing.
#include <QAccessibleWidget>

namespace ms {

class EditorControl;

class EditorAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
public:
    explicit EditorAccessible(EditorControl* editor);

    // The factory for QAccessible::installFactory: this interface for an EditorControl.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    EditorControl* editor() const;
    // The [start, end) offsets of the boundary unit that holds `offset`.
    void unitAt(long offset, QAccessible::TextBoundaryType type, long& start, long& end) const;
    // Sets the offsets a boundary query answers with, and gives their text.
    QString unitText(long start, long end, int* startOffset, int* endOffset) const;
    // The byte range of non-empty selection `index` in Scintilla's order; false if none.
    bool selectionRange(int index, long& start, long& end) const;
};

}  // namespace ms
