#pragma once
// The engine radio buttons ("3K" 单选框1, "sky" 单选框2, "blue" 单选框3) and the command tree's
// filling. Switching saves the usage counts of the engine being left, stores "m2", reloads the
// table and refills the tree. "3K" is not offered: it only says so. Parented to the tree.
#include <QObject>

#include <string>

#include "common/settings.h"

class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace ms {

class CommandSet;
class RunState;

class EngineController : public QObject {
    Q_OBJECT
public:
    // Fills the tree from the table start-up loaded.
    // popup: the command popup, emptied when the table changes under it. run: a whole-script run
    // reading the table. settings keeps the engine chosen; referenceFolder holds the tree's
    // readable command sources.
    EngineController(QRadioButton& threeK, QRadioButton& sky, QRadioButton& blue, QTreeWidget& tree,
                     QListWidget& popup, CommandSet& commands, const RunState& run, Settings settings,
                     std::string referenceFolder);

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
    CommandSet& commands_;
    const RunState& run_;
    Settings settings_;
    std::string referenceFolder_;
};

}  // namespace ms
