#include "browser/qt/browser_panel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

namespace ms {

namespace {

template <class T>
T* placed(QWidget& panel, const char* formName, int x, int y, int w, int h) {
    const QString name = QString::fromUtf8(formName);
    if (auto* existing = panel.findChild<T*>(name, Qt::FindDirectChildrenOnly)) return existing;
    auto* widget = new T(&panel);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

void button(QWidget& panel, const char* formName, const char* text, int x, int y, int w, int h) {
    auto* b = placed<QPushButton>(panel, formName, x, y, w, h);
    if (b->text().isEmpty()) b->setText(QString::fromUtf8(text));
}

struct Column {
    const char* title;
    int width;
    Qt::Alignment alignment;
};
constexpr Column kColumns[] = {{"文件名", 150, Qt::AlignLeft | Qt::AlignVCenter},
                               {"创建时间", 125, Qt::AlignCenter},
                               {"修改时间", 125, Qt::AlignCenter},
                               {"文件大小", 60, Qt::AlignCenter}};

void setUpFileList(QTreeWidget& list) {
    list.setColumnCount(4);
    auto* header = new QTreeWidgetItem;
    for (int c = 0; c < 4; ++c) {
        header->setText(c, QString::fromUtf8(kColumns[c].title));
        header->setTextAlignment(c, kColumns[c].alignment);
    }
    list.setHeaderItem(header);
    for (int c = 0; c < 4; ++c) list.setColumnWidth(c, kColumns[c].width);
    list.header()->setStretchLastSection(false);
    list.header()->setSectionsMovable(false);
    list.setRootIsDecorated(false);
    list.setItemsExpandable(false);
    list.setUniformRowHeights(true);
    list.setSortingEnabled(false);
    list.setAllColumnsShowFocus(true);
    // One selected row at a time: "查找下一个" then always moves on from the row it found last.
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace

void ensureBrowserControls(QWidget& panel) {
    auto* tree = placed<QTreeView>(panel, "目录框1", 0, 32, 224, 312);
    tree->setHeaderHidden(true);
    auto* list = placed<QTreeWidget>(panel, "超级列表框1", 216, 32, 472, 312);
    if (list->columnCount() != 4) setUpFileList(*list);
    list->raise();  // the list overlaps the tree's right edge and is drawn over it

    button(panel, "按钮4", "按创建时间", 192, 344, 72, 24);
    button(panel, "按钮5", "按修改时间", 272, 344, 72, 24);
    button(panel, "按钮6", "按文件大小排序", 352, 344, 104, 24);

    placed<QLineEdit>(panel, "编辑框6", 0, 344, 104, 20);
    button(panel, "按钮7", "初始路径", 104, 344, 80, 24);
    button(panel, "按钮9", "Mir200", 16, 8, 64, 24);
    button(panel, "按钮10", "Envir", 72, 8, 56, 24);
    button(panel, "按钮12", "Market_Def", 136, 8, 72, 24);
    button(panel, "按钮13", "MapQuest_def", 216, 8, 80, 24);
    button(panel, "按钮14", "QuestDiary", 304, 8, 72, 24);
    placed<QLineEdit>(panel, "编辑框7", 464, 346, 80, 20);
    button(panel, "按钮8", "查找下一个", 552, 344, 88, 24);

    // The quick-open buttons continue the row of folder buttons.
    button(panel, "按钮15", "NPC配置文件", 384, 8, 88, 24);
    button(panel, "按钮16", "功能脚本", 480, 8, 72, 24);
    button(panel, "按钮17", "登录脚本", 560, 8, 72, 24);
}

}  // namespace ms
