#pragma once
// Command help in the window: a click in the editor shows the help of the command opening the
// caret's line; selecting a command in the tree shows its help; double-clicking a command of
// the tree inserts its keyword at the caret; a reference item of the tree shows its explanation
// when selected and inserts its text (a template, a slot number, a variable) on a double click. Inside a
// command's arguments the help names the parameter the caret is on, following the caret as it moves. Parented
// to the window; lives as long as it.
#include <QObject>
#include <string>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace ms {

class CommandSet;
class EditorControl;

class CommandHelpController : public QObject {
    Q_OBJECT
public:
    CommandHelpController(EditorControl& editor, QTreeWidget& tree, QPlainTextEdit& helpBox,
                          const CommandSet& commands);

private:
    struct CaretPlace {
        int line = 0;
        std::string text;  // the caret's line, GBK
        size_t caret = 0;  // byte offset of the caret in text
        int record = 0;    // the command opening the line, 0 for none
    };
    struct Shown {
        int line = -1, record = 0, argument = -1;
        bool operator==(const Shown&) const = default;
    };
    CaretPlace caretPlace() const;
    void onEditorClick();
    void onCaretMoved();
    void onTreeSelection();
    void onTreeDoubleClick(QTreeWidgetItem* item);

    EditorControl& editor_;
    QTreeWidget& tree_;
    QPlainTextEdit& helpBox_;
    const CommandSet& commands_;
    Shown lastShown_;
};

}  // namespace ms
