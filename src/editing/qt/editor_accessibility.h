#pragma once
// EditorAccessibility: keeps assistive tools up to date with the code editor while one listens
// (QAccessible::isActive): it holds the document's UTF-16 line index, so that each character
// offset costs a line lookup instead of a count from the start of the text, and raises the text
// insert and remove, caret and selection events. While no tool listens it holds nothing, and a
// change or a caret move costs one check. Created by the editor, parented to it.
#include <QAccessible>
#include <QObject>

namespace ms {

class EditorControl;

class EditorAccessibility : public QObject, public QAccessible::ActivationObserver {
public:
    explicit EditorAccessibility(EditorControl& editor);
    ~EditorAccessibility() override;

    void accessibilityActiveChanged(bool active) override;

private:
    void onModified(int position, int modificationType, const char* text, int length);
    void onUpdate(int updated);
    void hold(bool on);

    EditorControl& editor_;
    bool indexHeld_ = false;
    // What the tools were last told, in code units.
    long count_ = 0;
    long caret_ = -1;
    long selectionStart_ = -1;
    long selectionEnd_ = -1;
};

}  // namespace ms
