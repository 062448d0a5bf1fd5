/*
 * Builds or completes the file browser panel's children by form name, reusing any control already
 * present, and lays them out only when the panel has no layout yet. made finds or creates each
 * widget, button fixes its height and fills an empty caption, and setUpFileList shapes the
 * four-column list. ensureBrowserControls creates every control before its early return, so a
 * panel laid out elsewhere still gets any missing widget. Only a panel without a layout gets the
 * column of a wrapping button row, the splitter and a second wrapping row.
 */
#include "browser/qt/browser_panel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/qt/flow_row.h"

namespace ms {

namespace {

// Searches panel's children at any depth for one of type T with that object name; only when none
// matches is a new child created under panel and named, so a second call yields the same widget.
template <class T>
T* made(QWidget& panel, const char* formName) {
    const QString name = QString::fromUtf8(formName);
    if (auto* existing = panel.findChild<T*>(name)) return existing;
    auto* widget = new T(&panel);
    widget->setObjectName(name);
    return widget;
}

QPushButton* button(QWidget& panel, const char* formName, const char* text) {
    auto* b = made<QPushButton>(panel, formName);
    // An existing button keeps its caption and only an empty one gets text; the 24-pixel height is
    // applied either way.
    if (b->text().isEmpty()) b->setText(QString::fromUtf8(text));
    b->setFixedHeight(24);
    return b;
}

struct Column {
    const char* title;
    int width;
    Qt::Alignment alignment;
};
// Header titles, pixel widths and header alignments of the list's columns, indexed by column
// number; setUpFileList reads exactly four entries.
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
    auto* tree = made<QTreeView>(panel, "目录框1");
    tree->setHeaderHidden(true);
    auto* list = made<QTreeWidget>(panel, "超级列表框1");
    // A list that already has four columns is taken as set up and left alone; any other column
    // count gets the full setup.
    if (list->columnCount() != 4) setUpFileList(*list);

    // The quick folder buttons, then the quick-open buttons, in one row that wraps when narrow.
    QWidget* const quick[] = {
        button(panel, "按钮9", "Mir200"),      button(panel, "按钮10", "Envir"),
        button(panel, "按钮12", "Market_Def"), button(panel, "按钮13", "MapQuest_def"),
        button(panel, "按钮14", "QuestDiary"), button(panel, "按钮15", "NPC配置文件"),
        button(panel, "按钮16", "功能脚本"),   button(panel, "按钮17", "登录脚本"),
    };
    auto* root = made<QLineEdit>(panel, "编辑框6");
    root->setFixedSize(104, 20);
    auto* search = made<QLineEdit>(panel, "编辑框7");
    search->setFixedSize(80, 20);
    QWidget* const bottom[] = {
        root,
        button(panel, "按钮7", "初始路径"),
        button(panel, "按钮4", "按创建时间"),
        button(panel, "按钮5", "按修改时间"),
        button(panel, "按钮6", "按文件大小排序"),
        search,
        button(panel, "按钮8", "查找下一个"),
    };
    // Every named control exists by this point even when this returns, so callers can look each
    // one up by name whoever laid the panel out.
    if (panel.layout()) return;  // laid out already

    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // The page is never narrower than the editor column's minimum (320).
    auto* top = new FlowRow(nullptr, 8);
    top->setNarrowest(300);
    for (QWidget* w : quick) top->addWidget(w);
    column->addLayout(top);
    auto* split = new QSplitter(Qt::Horizontal, &panel);
    split->setObjectName(QStringLiteral("分隔条3"));
    // Neither pane can be dragged shut; on resize the tree keeps its width (stretch 0) and the
    // list takes all the growth.
    split->setChildrenCollapsible(false);
    split->addWidget(tree);
    split->addWidget(list);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Starting widths in pixels: 216 for the tree, 472 for the list.
    split->setSizes({216, 472});
    // Stretch 1 gives the splitter the height left over after the two button rows.
    column->addWidget(split, 1);
    auto* foot = new FlowRow(nullptr, 8);
    foot->setNarrowest(300);
    for (QWidget* w : bottom) foot->addWidget(w);
    column->addLayout(foot);
}

}  // namespace ms
