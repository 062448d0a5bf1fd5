/*
 * Builds the command tree and tells, for a given item, which record or reference text it carries.
 * fillTree makes the five bold top items, hangs each reference list under the top item of the same
 * index and every table record under the command-list item. The record number and the reference
 * texts are stored on each child as item data under the private roles below. The lookup functions
 * check the position of the item's parent before reading that data, so each role is read only on
 * the branch that set it.
 */
#include "commands/qt/command_tree.h"

#include <QTreeWidget>

#include "commands/command_table.h"
#include "common/text_codec.h"

namespace ms {

namespace {
// Data roles on child items: the record number on command items, and the insert text and
// explanation on reference items.
constexpr int kRecordRole = Qt::UserRole;
constexpr int kInsertRole = Qt::UserRole + 1;
constexpr int kExplanationRole = Qt::UserRole + 2;

// True only for a child whose parent is one of the first kReferenceTreeCount top items. A top
// item, an item outside a tree, or a command item gives false.
bool isReferenceItem(const QTreeWidgetItem* item) {
    if (!item || !item->parent()) return false;
    const QTreeWidget* tree = item->treeWidget();
    const int top = tree ? tree->indexOfTopLevelItem(item->parent()) : -1;
    return top >= 0 && top < kReferenceTreeCount;
}
}  // namespace

void fillTree(QTreeWidget& tree, const CommandTable& table, const ReferenceTrees& references) {
    // Painting is held off until every item is in place, and turned back on at the end.
    tree.setUpdatesEnabled(false);
    tree.clear();
    const QString fixed[] = {QStringLiteral("常用脚本生成"), QStringLiteral("装备位置查询"),
                             QStringLiteral("属性位置查询"), QStringLiteral("常量查询"),
                             QStringLiteral("命令一览")};
    QList<QTreeWidgetItem*> top;
    for (const QString& text : fixed) {
        auto* item = new QTreeWidgetItem(QStringList{text});
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        top.append(item);
    }
    QList<QTreeWidgetItem*> commands;
    commands.reserve(table.count());
    // Record numbers run from 1 to count, which leaves 0 free to mean "no command" in
    // commandTreeRecord.
    for (int i = 1; i <= table.count(); ++i) {
        auto* item =
            new QTreeWidgetItem(QStringList{QString::fromStdString(toUtf8(table.record(i).chineseName))});
        item->setData(0, kRecordRole, i);
        commands.append(item);
    }
    for (int t = 0; t < kReferenceTreeCount; ++t) {
        QList<QTreeWidgetItem*> entries;
        for (const ReferenceEntry& e : references[static_cast<size_t>(t)]) {
            auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(e.name)});
            item->setData(0, kInsertRole, QString::fromStdString(e.insert));
            item->setData(0, kExplanationRole, QString::fromStdString(e.explanation));
            entries.append(item);
        }
        // top[t] relies on every reference tree having a fixed item placed ahead of the
        // command-list item.
        top[t]->addChildren(entries);
    }
    top[kCommandListItem]->addChildren(commands);
    tree.addTopLevelItems(top);
    // Expansion is set after addTopLevelItems, because an item not yet in a tree has no view to
    // expand in.
    top[kCommandListItem]->setExpanded(true);
    tree.setUpdatesEnabled(true);
}

int commandTreeRecord(const QTreeWidgetItem* item) {
    if (!item || !item->parent()) return 0;
    const QTreeWidget* tree = item->treeWidget();
    // Children of the reference items also hold no record role, so the parent check keeps them
    // from reading as record 0 by accident or as anything else.
    if (!tree || tree->indexOfTopLevelItem(item->parent()) != kCommandListItem) return 0;
    return item->data(0, kRecordRole).toInt();
}

}  // namespace ms

namespace ms {

QString referenceInsertText(const QTreeWidgetItem* item) {
    return isReferenceItem(item) ? item->data(0, kInsertRole).toString() : QString();
}

QString referenceExplanation(const QTreeWidgetItem* item) {
    return isReferenceItem(item) ? item->data(0, kExplanationRole).toString() : QString();
}

}  // namespace ms
