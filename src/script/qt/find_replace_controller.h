#pragma once
// FindReplaceController: the find box (编辑框2 with "查找") that goes to a line number or
// searches from the caret (regardless of case while 选择框4 is checked), the replace boxes (编辑框4, 编辑框5
// with "替换"), and the selection rule of these three single-line boxes on left-button release (a partial
// selection grows to the whole text, a plain click removes it).
#include <QObject>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ms {

class EditorControl;
class EditorTextBuffer;

class FindReplaceController : public QObject {
    Q_OBJECT
public:
    FindReplaceController(EditorControl& editor, QLineEdit& findBox, QPushButton& findButton,
                          QCheckBox& ignoreCase, QLineEdit& replaceWhat, QLineEdit& replaceWith,
                          QPushButton& replaceButton);
    ~FindReplaceController() override;

    void find();
    void replace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorControl& editor_;
    QLineEdit& findBox_;
    QCheckBox& ignoreCase_;
    QLineEdit& replaceWhat_;
    QLineEdit& replaceWith_;
    std::unique_ptr<EditorTextBuffer> buffer_;
    bool forwarding_ = false;
};

}  // namespace ms
