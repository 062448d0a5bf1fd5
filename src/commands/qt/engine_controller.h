#pragma once
// The engine radio buttons ("3K" 单选框1, "sky" 单选框2, "blue" 单选框3) and the command tree's
// filling. Switching saves the usage counts of the engine being left, stores "m2", reloads the
// table and refills the tree. "3K" is not offered: it only says so. Parented to the tree.
#include <QObject>

class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace ms {

class EngineController : public QObject {
    Q_OBJECT
public:
    // Fills the tree from the table start-up loaded.
    // popup: the command popup, emptied when the table changes under it.
    EngineController(QRadioButton& threeK, QRadioButton& sky, QRadioButton& blue, QTreeWidget& tree,
                     QListWidget& popup);

    // kind 2 (blue) or 3 (sky). Refused, with the radio buttons put back, while a conversion
    // reads the table.
    void selectEngine(int kind);
    void fillTree();

private:
    void onThreeK();
    void checkRadioOfEngine();

    QRadioButton& threeK_;
    QRadioButton& sky_;
    QRadioButton& blue_;
    QTreeWidget& tree_;
    QListWidget& popup_;
};

}  // namespace ms
