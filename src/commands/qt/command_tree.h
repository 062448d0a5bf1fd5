#pragma once
// The command tree (树型框1): five fixed bold top items, the last of them "命令一览" holding one
// child per record of the table in file order (empty records included, with empty text).
class QTreeWidget;
class QTreeWidgetItem;

namespace ms {

class CommandTable;

inline constexpr int kCommandListItem = 4;  // "命令一览", the parent of the command items

// Empties the tree and fills it from the table; "命令一览" is left expanded.
void fillTree(QTreeWidget& tree, const CommandTable& table);

// The record number a command item stands for; 0 for the fixed items and for null.
int commandTreeRecord(const QTreeWidgetItem* item);

}  // namespace ms
