#pragma once
// EditorControl: the code editor (代码编辑框), the one place that talks to QScintilla. Positions
// are 0-based UTF-8 byte offsets and lines are 0-based; a negative line or position argument
// sends nothing and yields 0 or empty text. textEdited() fires for every change of the text
// except the program's own loads through setDocumentText(). SCN_MODIFIED still reports every
// insertion and deletion after it is made (position, length, linesAdded, the inserted or
// deleted bytes, SC_PERFORMED_* flags; no multi-step undo flags; no text during a load), but
// the editor raises it itself: by the time the change's own call into the editor returns, or
// before the next change starts, whichever comes first.
#include <QColor>
#include <QPoint>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;

namespace ms {

class EditorControl : public QsciScintilla {
    Q_OBJECT
public:
    explicit EditorControl(QWidget* parent = nullptr);

    // whole text
    std::string text() const;
    // The text without a copy; valid until the next change of the text.
    std::string_view textView() const;
    // Program load: replaces the text, empties the undo history and never raises textEdited.
    // gbk, when given, is what utf8 was decoded from (GBK bytes that decode to utf8 and encode
    // back to themselves); takeLoadedGbk hands it on.
    void setDocumentText(const std::string& utf8, std::string gbk = {});
    // Moves the GBK bytes of the last load into out, once, while the text is still what was
    // loaded: a reader that wants GBK then needs no encoding of its own.
    bool takeLoadedGbk(std::string& out);
    long length() const;
    std::string textRange(long start, long end) const;  // empty when end < start

    // lines
    int lineCount() const;
    int lineFromPosition(long pos) const;
    long positionFromLine(int line) const;
    long lineEndPosition(int line) const;
    std::string lineText(int line) const;  // with its line end

    // caret and selection
    long currentPos() const;
    void gotoPos(long pos);
    void setSel(long anchor, long caret);
    void selectAllText();
    long selectionStart() const;
    long selectionEnd() const;
    QPoint caretPoint() const;  // caret top-left in the editor's client (viewport) coordinates

    // editing (cut/copy/paste/clear/undo/redo are QsciScintilla's own slots)
    void insertTextAt(long pos, const std::string& utf8);
    void replaceSelection(const std::string& utf8);
    void emptyUndoBuffer();

    // view
    int firstVisibleLine() const;
    int linesOnScreen() const;
    void lineScroll(int columns, int lines);

    // search: flags 2 whole word, 4 match case; searches backwards when start > end.
    bool findText(int flags, long start, long end, const std::string& utf8, long& foundStart, long& foundEnd);

    // look
    // Each of these also sets the style's twin (style_pieces.h).
    void styleSetFore(int style, const QColor& colour);
    void styleSetBack(int style, const QColor& colour);
    void styleSetFont(int style, const QString& family);
    void styleSetSize(int style, int points);
    void startStyling(long pos);
    void setStyling(long length, int style);
    // The style byte of each position in [start, end), clamped to the document.
    std::vector<char> stylesIn(long start, long end) const;
    void clearDocumentStyle();
    void setMarginWidthN(int margin, int pixels);
    void markerDefine(int marker, int symbol);
    void markerAdd(int line, int marker);
    void markerDeleteAll(int marker);

    // Pointer-sized arguments and result, so a pointer survives where long is 32 bits.
    intptr_t send(unsigned int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    // Key chain: handlers run in registration order on every key press before the editor sees
    // it; the first that returns true keeps the key from the editor and ends the chain.
    using KeyHandler = std::function<bool(QKeyEvent*)>;
    void addKeyHandler(KeyHandler handler);

    // True while setDocumentText runs (a load, not an edit).
    bool loading() const { return loading_; }
    // Counts the loads through setDocumentText: a tool that remembers a place in the text can
    // tell that the text it meant is gone although the position still exists.
    quint64 loadCount() const { return loads_; }

    // QsciScintilla's text-changing slots, so that their changes are reported before they return.
    void append(const QString& text) override;
    void clear() override;
    void cut() override;
    void insert(const QString& text) override;
    void insertAt(const QString& text, int line, int index) override;
    void paste() override;
    void redo() override;
    void removeSelectedText() override;
    void replaceSelectedText(const QString& text) override;
    void setText(const QString& text) override;
    void undo() override;
    void indent(int line) override;
    void unindent(int line) override;
    void setIndentation(int line, int indentation) override;

signals:
    void uiUpdated();
    void charAdded(QString ch);
    void characterInput(QString ch);
    void leftButtonReleased(QPoint pos, Qt::KeyboardModifiers modifiers);
    void rightButtonPressed(QPoint pos, Qt::KeyboardModifiers modifiers);
    void textEdited();
    // After every load through setDocumentText: the text is another document's (or the same
    // document's read anew).
    void documentLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void copyToTwin(int style);
    void onModified(int position, int modificationType, const char* text, int length, int linesAdded,
                    int line, int foldNow, int foldPrev, int token, int annotationLinesAdded);

    void beginChange(int modificationType, int position, int length);
    void reportChange();
    // Runs an input event through `handle` and, when it moved the caret, the selection, the
    // scroll position or the text, tells the UI-updated listeners at once rather than from
    // Scintilla's paint.
    template <class Handle>
    void announcingUi(Handle handle);

    // What the UI-updated listeners depend on; equal stamps mean nothing new for them.
    struct UiStamp {
        long caret = -1;
        long anchor = -1;
        long firstLine = -1;
        long xOffset = -1;
        unsigned long edits = 0;
        bool operator==(const UiStamp&) const = default;
    };
    UiStamp uiStamp() const;

    // The change announced by Scintilla's before-notification and not yet reported.
    struct PendingChange {
        bool active = false;
        bool insertion = false;
        int performed = 0;  // SC_PERFORMED_* flags
        int position = 0;
        int length = 0;
        int linesBefore = 0;
        std::string deleted;  // the bytes a deletion removes (none during a load)
    };
    PendingChange pending_;
    bool reportQueued_ = false;
    unsigned long edits_ = 0;  // text changes so far
    UiStamp announced_;        // as the listeners last heard it from an input event
    bool announcedEarly_ = false;

    std::vector<KeyHandler> keyHandlers_;
    bool loading_ = false;
    quint64 loads_ = 0;
    std::string loadedGbk_;  // see takeLoadedGbk; dropped at the first change
};

}  // namespace ms
