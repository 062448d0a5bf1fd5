#include "commands/qt/engine_controller.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "commands/qt/command_tree.h"
#include "common/file_lock.h"

namespace ms {

EngineController::EngineController(MainWindow& window)
    : QObject(&window),
      window_(window) {
    if (auto* threeK = window.control<QRadioButton>("单选框1"))
        connect(threeK, &QRadioButton::clicked, this, [this] { onThreeK(); });
    if (auto* sky = window.control<QRadioButton>("单选框2"))
        connect(sky, &QRadioButton::clicked, this, [this] { selectEngine(3); });
    if (auto* blue = window.control<QRadioButton>("单选框3"))
        connect(blue, &QRadioButton::clicked, this, [this] { selectEngine(2); });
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
    if (ctx.commands.count() >= 1) {
        FileLock shared(sharedWritesLockPath(ctx.baseFolder));
        ctx.commands.saveUsage(ctx.baseFolder, ctx.engineKind);
    }
    ctx.engineKind = kind;
    ctx.settings().setEngine(kind);
    ctx.loadCommands(kind);
    // The popup's items name records of the old table; choosing one would insert another command.
    ctx.popup.reset();
    if (auto* popup = window_.control<QListWidget>("列表框")) {
        popup->clear();
        popup->hide();
    }
    fillTree();
}

void EngineController::fillTree() {
    AppContext& ctx = appContext();
    if (auto* tree = window_.control<QTreeWidget>("树型框1"))
        ms::fillTree(*tree, ctx.commands,
                     loadReferenceTrees(ctx.locations.dataFolderOf("reference"), ctx.engineKind));
}

void EngineController::onThreeK() {
    // No button of the group stays checked: radio buttons refuse to uncheck while exclusive.
    const QList<QRadioButton*> radios = {window_.control<QRadioButton>("单选框1"),
                                         window_.control<QRadioButton>("单选框2"),
                                         window_.control<QRadioButton>("单选框3")};
    for (QRadioButton* radio : radios) {
        if (!radio) continue;
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    info(QStringLiteral("暂不支持3K"));
}

void EngineController::checkRadioOfEngine() {
    const char* name = appContext().engineKind == 2 ? "单选框3" : "单选框2";
    if (auto* radio = window_.control<QRadioButton>(name)) radio->setChecked(true);
}

}  // namespace ms
