#pragma once
// The children of the file browser panel (分组框1): folder tree, file list, sort buttons, server
// root box, quick folder buttons, name search and the quick-open buttons. Each control carries
// its form name; the button rows wrap instead of overlapping and the tree and list (分隔条3)
// take the rest. Controls that already exist are reused, so the panel can be built by the
// window or here; a panel that has a layout keeps it.
class QWidget;

namespace ms {

// Creates the missing controls inside panel. Types: 目录框1 QTreeView, 超级列表框1 QTreeWidget
// (four columns), 编辑框6 编辑框7 QLineEdit, 按钮4..按钮17 QPushButton.
void ensureBrowserControls(QWidget& panel);

}  // namespace ms
