#include "documents/qt/history_controller.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/server_root.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/open_and_show.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
const QString kTitleItem = QStringLiteral("历史打开记录");
}  // namespace

HistoryController::HistoryController(MainWindow& window)
    : QObject(&window),
      window_(window),
      combo_(window.control<QComboBox>("组合框")) {
    loadHistory();
    connect(combo_, qOverload<int>(&QComboBox::activated), this, &HistoryController::openHistoryItem);
    connect(window.documents(), &DocumentController::fileOpened, this, &HistoryController::addHistory);
    combo_->installEventFilter(this);
    if (auto* menu = window.findChild<QMenu*>(QStringLiteral("cd1")))
        if (auto* clear = menu->findChild<QAction*>(QStringLiteral("清除全部记录")))
            connect(clear, &QAction::triggered, this, &HistoryController::clearHistory);

    struct Button {
        const char* formName;
        QuickOpen which;
    };
    for (Button b : {Button{"按钮15", QuickOpen::NpcList}, Button{"按钮16", QuickOpen::FunctionScript},
                     Button{"按钮17", QuickOpen::LoginScript}})
        if (auto* button = window.control<QPushButton>(b.formName))
            connect(button, &QPushButton::clicked, this, [this, b] { quickOpen(b.which); });
}

void HistoryController::resetCombo() {
    combo_->clear();
    combo_->addItem(kTitleItem, 0);
    combo_->setCurrentIndex(0);
}

void HistoryController::loadHistory() {
    HistoryList& history = appContext().history;
    history.loadHistory(appContext().settings());
    resetCombo();
    for (int i = 1; i <= history.size(); ++i) combo_->addItem(q(HistoryList::itemText(history.at(i))), i);
}

void HistoryController::addHistory(const QString& path) {
    HistoryList& history = appContext().history;
    const std::string p = path.toStdString();
    if (history.contains(p)) return;
    history.addHistory(appContext().settings(), p);
    combo_->addItem(q(HistoryList::itemText(p)), history.size());
}

void HistoryController::openHistoryItem(int comboIndex) {
    const int v = combo_->itemData(comboIndex).toInt();
    if (v <= 0) return;
    DocumentController& documents = *window_.documents();
    if (!documents.confirmSaveIfModified()) return;
    const std::string entry = appContext().history.at(v);
    const std::string resolved = resolvePath(entry);
    if (!fileExists(resolved) || isDirectory(resolved)) {
        info(QStringLiteral("“") + q(entry) + QStringLiteral("”不存在！"));
        return;
    }
    // History entries are read as GBK, as they were written by this program.
    if (!documents.loadFileIntoCurrent(entry, false)) return;
    EditorControl& editor = *window_.editor();
    editor.setFocus();
    editor.setSel(0, 0);
}

void HistoryController::clearHistory() {
    appContext().history.clearHistory(appContext().settings());
    resetCombo();
}

void HistoryController::quickOpen(QuickOpen which) {
    const std::string& root = appContext().serverRoot;
    const std::string path = quickOpenPath(root, which);
    if (!staysInsideRoot(root, path)) {
        info(q(outsideRootMessage(path)));
        return;
    }
    openIntoAndShow(window_, path);
}

bool HistoryController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        if (auto* menu = window_.findChild<QMenu*>(QStringLiteral("cd1")))
            menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ms
