#include "commands/qt/engine_controller.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "commands/qt/command_tree.h"
#include "common/file_lock.h"
#include "common/qt/message_box.h"

namespace ms {

EngineController::EngineController(QRadioButton& threeK, QRadioButton& sky, QRadioButton& blue,
                                   QTreeWidget& tree, QListWidget& popup)
    : QObject(&tree),
      threeK_(threeK),
      sky_(sky),
      blue_(blue),
      tree_(tree),
      popup_(popup) {
    connect(&threeK, &QRadioButton::clicked, this, [this] { onThreeK(); });
    connect(&sky, &QRadioButton::clicked, this, [this] { selectEngine(3); });
    connect(&blue, &QRadioButton::clicked, this, [this] { selectEngine(2); });
    fillTree();
}

void EngineController::selectEngine(int kind) {
    AppContext& ctx = appContext();
    if (ctx.conversionRunning) {
        // A running conversion reads the table: it must not be replaced under it.
        checkRadioOfEngine();
        return;
    }
    // Counts gained since the table was loaded would otherwise be lost with the old table.
    if (ctx.commands.count() >= 1 && ctx.locations.baseUsable) {
        FileLock shared(sharedWritesLockPath(ctx.baseFolder));
        ctx.commands.saveUsage(ctx.baseFolder, ctx.engineKind);
    }
    ctx.engineKind = kind;
    ctx.settings().setEngine(kind);
    ctx.loadCommands(kind);
    // The popup's items name records of the old table; choosing one would insert another command.
    ctx.popup.reset();
    popup_.clear();
    popup_.hide();
    fillTree();
}

void EngineController::fillTree() {
    AppContext& ctx = appContext();
    ms::fillTree(tree_, ctx.commands,
                 loadReferenceTrees(ctx.locations.dataFolderOf("reference"), ctx.engineKind));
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

void EngineController::checkRadioOfEngine() {
    (appContext().engineKind == 2 ? blue_ : sky_).setChecked(true);
}

}  // namespace ms
