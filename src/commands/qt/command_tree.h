#pragma once
// The command tree (树型框1): five fixed bold top items. The first four hold the reference
// entries (templates, equipment slots, attribute numbers, <$...> variables) in table order; the
// last, "命令一览", holds one child per record of the table in file order (empty records
// included, with empty text).
#include <QString>

#include "commands/reference_tree.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ms {

class CommandTable;

inline constexpr int kCommandListItem = 4;  // "命令一览", the parent of the command items

// Empties the tree and fills it from the table and the reference entries; "命令一览" is left expanded.
void fillTree(QTreeWidget& tree, const CommandTable& table, const ReferenceTrees& references = {});

// The record number a command item stands for; 0 for the fixed items and for null.
int commandTreeRecord(const QTreeWidgetItem* item);

// What a reference item inserts on a double click and explains when selected; empty for the
// fixed items, the command items and null.
QString referenceInsertText(const QTreeWidgetItem* item);
QString referenceExplanation(const QTreeWidgetItem* item);

}  // namespace ms
