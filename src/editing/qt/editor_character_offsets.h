#pragma once
// EditorCharacterOffsets: the editor's UTF-8 byte positions as character offsets in UTF-16 code
// units (QString indices, what Qt's accessibility offsets count) and back. With Scintilla's
// UTF-16 line index allocated (see hasIndex) each conversion costs a line lookup and a walk
// along one line; without it, a walk from the start of the text. Offsets and positions out of
// range are clamped to the text; a position inside a character counts as that character's
// start, and an offset between the two halves of a surrogate pair maps to the pair's start.
class QsciScintillaBase;

namespace ms {

class EditorCharacterOffsets {
public:
    explicit EditorCharacterOffsets(const QsciScintillaBase& editor)
        : editor_(editor) {}

    // Whether the editor's document holds the UTF-16 line index (allocated by whoever needs
    // fast conversions; see EditorAccessibility).
    bool hasIndex() const;

    long count() const;                  // UTF-16 code units in the whole text
    long offsetOf(long position) const;  // byte position -> code units before it
    long positionOf(long offset) const;  // code unit offset -> byte position

private:
    long lineOffset(int line) const;  // code units before the line's first byte

    const QsciScintillaBase& editor_;
};

}  // namespace ms
