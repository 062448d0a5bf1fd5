#include "editing/qt/editor_accessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

#include "editing/qt/editor_character_offsets.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
using Base = QsciScintillaBase;
}

EditorAccessibility::EditorAccessibility(EditorControl& editor)
    : QObject(&editor),
      editor_(editor) {
    QAccessible::installActivationObserver(this);
    hold(QAccessible::isActive());
    connect(&editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                onModified(position, type, text, length);
            });
    connect(&editor, &QsciScintillaBase::SCN_UPDATEUI, this, &EditorAccessibility::onUpdate);
}

// The index is not given back here: the editor, whose child this is, has already let its
// document go by the time children are deleted, and the index goes with the document.
EditorAccessibility::~EditorAccessibility() { QAccessible::removeActivationObserver(this); }

void EditorAccessibility::accessibilityActiveChanged(bool active) { hold(active); }

void EditorAccessibility::hold(bool on) {
    if (on == indexHeld_) return;
    // The index is counted per document and shared by whoever allocates it; this object takes
    // and gives back exactly one share. Allocating counts the whole text once.
    editor_.SendScintilla(on ? Base::SCI_ALLOCATELINECHARACTERINDEX : Base::SCI_RELEASELINECHARACTERINDEX,
                          static_cast<unsigned long>(Base::SC_LINECHARACTERINDEX_UTF16));
    indexHeld_ = on;
    if (on) {
        const EditorCharacterOffsets offsets(editor_);
        count_ = offsets.count();
        caret_ = offsets.offsetOf(editor_.currentPos());
    }
}

void EditorAccessibility::onModified(int position, int type, const char* text, int length) {
    if (!(type & (Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT)) || !QAccessible::isActive()) return;
    hold(true);  // in case the platform turned active before telling its observers
    const EditorCharacterOffsets offsets(editor_);
    const int at = static_cast<int>(offsets.offsetOf(position));
    const long count = offsets.count();
    if (type & Base::SC_MOD_INSERTTEXT) {
        // A load reports no bytes: the tools get the loaded text from the editor.
        const QString inserted = text
                                     ? QString::fromUtf8(text, length)
                                     : QString::fromStdString(editor_.textRange(position, position + length));
        QAccessibleTextInsertEvent event(&editor_, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else {
        // A load does not keep the text it replaces; as Qt's own text widgets do then, the
        // tools are told how much went, in spaces.
        const QString removed = text ? QString::fromUtf8(text, length)
                                     : QString(static_cast<qsizetype>(std::max(0L, count_ - count)), u' ');
        QAccessibleTextRemoveEvent event(&editor_, at, removed);
        QAccessible::updateAccessibility(&event);
    }
    count_ = count;
}

void EditorAccessibility::onUpdate(int updated) {
    if (!(updated & (Base::SC_UPDATE_SELECTION | Base::SC_UPDATE_CONTENT)) || !QAccessible::isActive())
        return;
    hold(true);
    const EditorCharacterOffsets offsets(editor_);
    const long caret = offsets.offsetOf(editor_.currentPos());
    const long start = editor_.selectionStart(), end = editor_.selectionEnd();
    const long selectionStart = start == end ? -1 : offsets.offsetOf(start);
    const long selectionEnd = start == end ? -1 : offsets.offsetOf(end);
    if (selectionStart != selectionStart_ || selectionEnd != selectionEnd_) {
        selectionStart_ = selectionStart;
        selectionEnd_ = selectionEnd;
        caret_ = caret;
        QAccessibleTextSelectionEvent event(&editor_, static_cast<int>(selectionStart),
                                            static_cast<int>(selectionEnd));
        event.setCursorPosition(static_cast<int>(caret));
        QAccessible::updateAccessibility(&event);
    } else if (caret != caret_) {
        caret_ = caret;
        QAccessibleTextCursorEvent event(&editor_, static_cast<int>(caret));
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace ms
