#include "commands/qt/engine_controller.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include "commands/qt/command_set.h"
#include "commands/qt/command_tree.h"
#include "common/qt/message_box.h"
#include "common/qt/run_state.h"

namespace ms {

EngineController::EngineController(QRadioButton& threeK, QRadioButton& sky, QRadioButton& blue,
                                   QTreeWidget& tree, QListWidget& popup, CommandSet& commands,
                                   const RunState& run, Settings settings, std::string referenceFolder)
    : QObject(&tree),
      threeK_(threeK),
      sky_(sky),
      blue_(blue),
      tree_(tree),
      popup_(popup),
      commands_(commands),
      run_(run),
      settings_(std::move(settings)),
      referenceFolder_(std::move(referenceFolder)) {
    connect(&threeK, &QRadioButton::clicked, this, [this] { onThreeK(); });
    connect(&sky, &QRadioButton::clicked, this, [this] { selectEngine(3); });
    connect(&blue, &QRadioButton::clicked, this, [this] { selectEngine(2); });
    fillTree();
}

void EngineController::selectEngine(int kind) {
    if (run_.running()) {
        // A running conversion reads the table: it must not be replaced under it.
        checkRadioOfEngine();
        return;
    }
    // Counts gained since the table was loaded would otherwise be lost with the old table.
    commands_.saveUsage();
    settings_.setEngine(kind);
    // The popup's items name records of the old table; choosing one would insert another command
    // (the popup forgets its matches when the set tells it changed).
    commands_.load(kind);
    popup_.clear();
    popup_.hide();
    fillTree();
}

void EngineController::fillTree() {
    ms::fillTree(tree_, commands_.table(), loadReferenceTrees(referenceFolder_, commands_.engine()));
}

void EngineController::onThreeK() {
    // No button of the group stays checked: radio buttons refuse to uncheck while exclusive.
    for (QRadioButton* radio : {&threeK_, &sky_, &blue_}) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    info(QStringLiteral("暂不支持3K"));
}

void EngineController::checkRadioOfEngine() { (commands_.engine() == 2 ? blue_ : sky_).setChecked(true); }

}  // namespace ms
