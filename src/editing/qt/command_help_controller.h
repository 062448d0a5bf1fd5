#pragma once
// Command help in the window: a click in the editor shows the help of the command opening the
// caret's line; selecting a command in the tree shows its help; double-clicking a command of
// the tree inserts its keyword at the caret. Parented to the window; lives as long as it.
#include <QObject>

class QTreeWidgetItem;

namespace ms {

class MainWindow;

class CommandHelpController : public QObject {
    Q_OBJECT
public:
    explicit CommandHelpController(MainWindow& window);

private:
    void onEditorClick();
    void onTreeSelection();
    void onTreeDoubleClick(QTreeWidgetItem* item);

    MainWindow& window_;
};

}  // namespace ms
