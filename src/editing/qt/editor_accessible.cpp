/*
 * Answers an assistive tool's text queries about the editor by translating between UTF-16 offsets
 * and the editor's byte positions. Each call builds a fresh EditorCharacterOffsets for this.
 * create is the factory entry that supplies this interface for EditorControl objects, and
 * interface_cast exposes the text and editable-text interfaces. Every boundary query goes through
 * unitAt, which looks only at the line holding the offset, and unitText, which reports the range
 * and its text; the before and after queries step one unit back or forward from there. Selection
 * queries skip empty Scintilla selections, so their indexes count non-empty selections only.
 */
#include "editing/qt/editor_accessible.h"

#include <QTextBoundaryFinder>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>

#include "editing/qt/editor_character_offsets.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
using Base = QsciScintillaBase;

// Line, paragraph and NoBoundary are answered in unitAt before this is reached. Character and any
// other kind fall to graphemes, so a surrogate pair or a combining sequence counts as one unit.
QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}
}  // namespace

// The EditableText role, together with the text interfaces, tells the tools to read and edit this
// widget as text.
EditorAccessible::EditorAccessible(EditorControl* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

QAccessibleInterface* EditorAccessible::create(const QString& className, QObject* object) {
    // Asked for by the editor's own class name, so that it wins over QScintilla's factory, whose
    // object counts characters from the start of the text on every change and caret move.
    if (object && className == QLatin1String(EditorControl::staticMetaObject.className()))
        if (auto* editor = qobject_cast<EditorControl*>(object)) return new EditorAccessible(editor);
    // Any other object gets nullptr, which leaves it to the other installed factories.
    return nullptr;
}

EditorControl* EditorAccessible::editor() const { return static_cast<EditorControl*>(widget()); }

void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Both text interfaces are this object, cast to the matching base so the returned pointer
    // addresses that subobject.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // The read-only flag is read from Scintilla on every query, so a toggle shows at the next
    // state() without any event.
    const bool readOnly = editor()->SendScintilla(Base::SCI_GETREADONLY) != 0;
    s.readOnly = readOnly;
    s.editable = !readOnly;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

// Walks Scintilla's selections and skips empty ones, such as bare extra carets. With selections
// [5,5] and [8,12], index 0 gives bytes 8..12 and index 1 gives false.
bool EditorAccessible::selectionRange(int index, long& start, long& end) const {
    const EditorControl* e = editor();
    const long n = e->SendScintilla(Base::SCI_GETSELECTIONS);
    for (long i = 0, found = 0; i < n; ++i) {
        const long s = e->SendScintilla(Base::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i));
        const long t = e->SendScintilla(Base::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i));
        if (s == t) continue;
        if (found++ == index) {
            start = s;
            end = t;
            return true;
        }
    }
    return false;
}

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    long s = 0, t = 0;
    const EditorCharacterOffsets offsets(*editor());
    int a = 0, b = 0;
    // An index with no non-empty selection reports 0..0.
    if (selectionIndex >= 0 && selectionRange(selectionIndex, s, t)) {
        a = static_cast<int>(offsets.offsetOf(s));
        b = static_cast<int>(offsets.offsetOf(t));
    }
    if (startOffset) *startOffset = a;
    if (endOffset) *endOffset = b;
}

int EditorAccessible::selectionCount() const {
    long s = 0, t = 0;
    int n = 0;
    while (selectionRange(n, s, t)) ++n;
    return n;
}

// With no non-empty selection, the range replaces the main selection. Otherwise it is added as a
// new Scintilla selection, with the caret at endOffset and the anchor at startOffset.
void EditorAccessible::addSelection(int startOffset, int endOffset) {
    if (selectionCount() == 0) {
        setSelection(0, startOffset, endOffset);
        return;
    }
    const EditorCharacterOffsets offsets(*editor());
    editor()->send(Base::SCI_ADDSELECTION, static_cast<uintptr_t>(offsets.positionOf(endOffset)),
                   offsets.positionOf(startOffset));
}

// The Scintilla selection with the same byte range is dropped. When it is the only selection, it
// is collapsed to an empty one at the caret, because Scintilla always keeps one selection.
void EditorAccessible::removeSelection(int selectionIndex) {
    long s = 0, t = 0;
    if (selectionIndex < 0 || !selectionRange(selectionIndex, s, t)) return;
    EditorControl* e = editor();
    if (e->SendScintilla(Base::SCI_GETSELECTIONS) > 1) {
        const long n = e->SendScintilla(Base::SCI_GETSELECTIONS);
        for (long i = 0; i < n; ++i) {
            if (e->SendScintilla(Base::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i)) == s &&
                e->SendScintilla(Base::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i)) == t) {
                e->send(Base::SCI_DROPSELECTIONN, static_cast<uintptr_t>(i));
                return;
            }
        }
    }
    e->setSel(e->currentPos(), e->currentPos());
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex < 0) return;
    const EditorCharacterOffsets offsets(*editor());
    const long s = offsets.positionOf(startOffset);
    const long t = offsets.positionOf(endOffset);
    EditorControl* e = editor();
    // Here the index addresses Scintilla's selections directly, empty ones included. Index 0, or
    // an index past the last selection, sets the main selection.
    if (selectionIndex == 0 || selectionIndex >= e->SendScintilla(Base::SCI_GETSELECTIONS)) {
        e->setSel(s, t);
        return;
    }
    e->send(Base::SCI_SETSELECTIONNANCHOR, static_cast<uintptr_t>(selectionIndex), s);
    e->send(Base::SCI_SETSELECTIONNCARET, static_cast<uintptr_t>(selectionIndex), t);
}

int EditorAccessible::cursorPosition() const {
    return static_cast<int>(EditorCharacterOffsets(*editor()).offsetOf(editor()->currentPos()));
}

void EditorAccessible::setCursorPosition(int position) {
    editor()->gotoPos(EditorCharacterOffsets(*editor()).positionOf(position));
}

QString EditorAccessible::text(int startOffset, int endOffset) const {
    const EditorCharacterOffsets offsets(*editor());
    const long s = offsets.positionOf(startOffset);
    // A negative end means the end of the text, as the platform bridges ask for all of it.
    const long t = endOffset < 0 ? editor()->length() : offsets.positionOf(endOffset);
    if (t <= s) return {};
    return QString::fromStdString(editor()->textRange(s, t));
}

void EditorAccessible::unitAt(long offset, QAccessible::TextBoundaryType type, long& start, long& end) const {
    const EditorCharacterOffsets offsets(*editor());
    const long count = offsets.count();
    offset = std::clamp(offset, 0L, count);
    if (type == QAccessible::NoBoundary) {
        start = 0;
        end = count;
        return;
    }
    const EditorControl* e = editor();
    const int line = e->lineFromPosition(offsets.positionOf(offset));
    const long lineStart = e->positionFromLine(line);
    const long lineOffset = offsets.offsetOf(lineStart);
    const QString lineText = QString::fromStdString(e->lineText(line));
    const long local = offset - lineOffset;
    // Only the end of the text has no character at or after the offset on its line, so it yields
    // an empty unit there.
    if (local >= lineText.size()) {  // the end of the text
        start = end = offset;
        return;
    }
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        // A script line is its own paragraph; either one ends after its line end, as in Qt's
        // own text widgets.
        start = lineOffset;
        end = lineOffset + lineText.size();
        return;
    }
    // Words, sentences and characters never run past a line end here.
    QTextBoundaryFinder finder(finderType(type), lineText);
    finder.setPosition(static_cast<int>(local));
    // A position already on a boundary starts its own unit; any other position starts at the
    // previous boundary. In "hello world\n", local 7 gives 6..11 ("world"), and local 5 gives 5..6
    // (the space).
    long s = finder.isAtBoundary() ? local : finder.toPreviousBoundary();
    finder.setPosition(static_cast<int>(local));
    long t = finder.toNextBoundary();
    // The finder returns -1 when there is no boundary in that direction, so the unit is clamped to
    // the line.
    if (s < 0) s = 0;
    if (t < 0) t = lineText.size();
    start = lineOffset + s;
    end = lineOffset + t;
}

QString EditorAccessible::unitText(long start, long end, int* startOffset, int* endOffset) const {
    if (startOffset) *startOffset = static_cast<int>(start);
    if (endOffset) *endOffset = static_cast<int>(end);
    // The offsets are mapped back to byte positions inside text().
    return text(static_cast<int>(start), static_cast<int>(end));
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
    long s = 0, t = 0;
    unitAt(offset, boundaryType, s, t);
    return unitText(s, t, startOffset, endOffset);
}

// Takes the unit holding the character just before the start of the unit at offset. In "hello
// world", offset 7 lies in 6..11, so the answer is the space 5..6. At the start of the text, or
// with NoBoundary, it is empty at 0.
QString EditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    long s = 0, t = 0;
    if (boundaryType != QAccessible::NoBoundary) {
        unitAt(offset, boundaryType, s, t);
        if (s > 0) unitAt(s - 1, boundaryType, s, t);
        else t = s = 0;
    }
    return unitText(s, t, startOffset, endOffset);
}

QString EditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    long s = 0, t = 0;
    if (boundaryType == QAccessible::NoBoundary) {
        s = t = EditorCharacterOffsets(*editor()).count();
    } else {
        unitAt(offset, boundaryType, s, t);
        // The second lookup starts at the end of the first unit. In "hello world", offset 1 lies
        // in 0..5, so the answer is 5..6.
        unitAt(t, boundaryType, s, t);  // the end of the text gives an empty unit there
    }
    return unitText(s, t, startOffset, endOffset);
}

int EditorAccessible::characterCount() const {
    return static_cast<int>(EditorCharacterOffsets(*editor()).count());
}

// Scintilla's point queries are in viewport coordinates and give the character's left and top. The
// width reaches to the next position when that position is on the same line.
QRect EditorAccessible::characterRect(int offset) const {
    const EditorControl* e = editor();
    const EditorCharacterOffsets offsets(*e);
    const long pos = offsets.positionOf(offset);
    const auto x = [e](long p) {
        return static_cast<int>(e->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, p));
    };
    const int left = x(pos);
    const int top = static_cast<int>(e->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int line = e->lineFromPosition(pos);
    const int height =
        static_cast<int>(e->SendScintilla(Base::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const long next = e->SendScintilla(Base::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    int width = next > pos && e->lineFromPosition(next) == line ? x(next) - left : 0;
    if (width <= 0)  // a line end or the end of the text: as wide as a space
        width = static_cast<int>(
            e->SendScintilla(Base::SCI_TEXTWIDTH, static_cast<unsigned long>(Base::STYLE_DEFAULT), " "));
    // Screen coordinates, as the interface asks.
    return QRect(e->viewport()->mapToGlobal(QPoint(left, top)), QSize(width, height));
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
    const EditorControl* e = editor();
    const QPoint local = e->viewport()->mapFromGlobal(point);
    const long pos = e->SendScintilla(Base::SCI_CHARPOSITIONFROMPOINTCLOSE,
                                      static_cast<unsigned long>(local.x()), static_cast<long>(local.y()));
    // CHARPOSITIONFROMPOINTCLOSE gives -1 when the point is not close to any character; that is
    // passed on as -1.
    if (pos < 0) return -1;
    return static_cast<int>(EditorCharacterOffsets(*e).offsetOf(pos));
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const EditorCharacterOffsets offsets(*editor());
    // The start is the one that must be in view; the end too if it fits.
    editor()->send(Base::SCI_SCROLLRANGE, static_cast<uintptr_t>(offsets.positionOf(endIndex)),
                   offsets.positionOf(startIndex));
}

QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // No text attributes are exposed: one run with none, the offset's line.
    long s = 0, t = 0;
    // The run is the offset's line, so a tool walking the attribute runs advances one line at a
    // time.
    unitAt(offset, QAccessible::LineBoundary, s, t);
    if (startOffset) *startOffset = static_cast<int>(s);
    if (endOffset) *endOffset = static_cast<int>(t);
    return {};
}

void EditorAccessible::deleteText(int startOffset, int endOffset) {
    const EditorCharacterOffsets offsets(*editor());
    const long s = offsets.positionOf(startOffset);
    const long t = offsets.positionOf(endOffset);
    // An empty or reversed range deletes nothing. DELETERANGE takes a start and a length, both in
    // bytes.
    if (t <= s) return;
    editor()->send(Base::SCI_DELETERANGE, static_cast<uintptr_t>(s), t - s);
}

void EditorAccessible::insertText(int offset, const QString& text) {
    if (text.isEmpty()) return;
    // The text goes in as UTF-8, the encoding the editor holds, through QString::toStdString.
    editor()->insertTextAt(EditorCharacterOffsets(*editor()).positionOf(offset), text.toStdString());
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const EditorCharacterOffsets offsets(*editor());
    const long s = offsets.positionOf(startOffset);
    const long t = offsets.positionOf(endOffset);
    // An equal start and end is allowed and makes this an insertion at that position; only a
    // reversed range is ignored.
    if (t < s) return;
    const std::string bytes = text.toStdString();
    EditorControl* e = editor();
    // One step to undo, as a replacement typed over a selection is.
    e->send(Base::SCI_BEGINUNDOACTION);
    e->send(Base::SCI_SETTARGETRANGE, static_cast<uintptr_t>(s), t);
    // The byte length is passed explicitly, so Scintilla does not rely on a terminating null.
    e->send(Base::SCI_REPLACETARGET, bytes.size(), reinterpret_cast<intptr_t>(bytes.data()));
    e->send(Base::SCI_ENDUNDOACTION);
}

}  // namespace ms
