#pragma once
// WindowControls: the main window's controls by role, so a feature is handed exactly the ones it
// works with instead of looking them up. The window fills every pointer before any feature is
// created; each lives as long as the window. The form names stay the controls' object names
// (shown beside each field). Controls of the browser page are made by the browser feature and
// are not listed here.
#include "common/qt/toolbar_actions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;

namespace ms {

class DocumentTabBar;
class EditorControl;

struct WindowControls {
    QWidget* window = nullptr;        // the main window: owner of dialogs, its caption names the document
    EditorControl* editor = nullptr;  // 代码编辑框
    DocumentTabBar* documentTabs = nullptr;  // 选择夹3: tab 0 the browser page, tab i document i
    QWidget* browserPage = nullptr;          // 分组框1, lies over the editor while tab 0 is current
    QToolBar* toolbar = nullptr;             // 工具条1
    ToolbarActions toolbarActions;

    QLineEdit* findBox = nullptr;          // 编辑框2
    QPushButton* findButton = nullptr;     // 按钮2
    QCheckBox* findIgnoresCase = nullptr;  // 选择框4 "查找时忽略大小写" (tool page), checked at start
    QCheckBox* previewBox = nullptr;       // 选择框1 "可视化"
    QComboBox* historyBox = nullptr;       // 组合框
    QMenu* historyMenu = nullptr;          // cd1

    QTabWidget* leftPanel = nullptr;             // 选择夹1
    QTreeWidget* commandTree = nullptr;          // 树型框1
    QListWidget* segmentList = nullptr;          // 列表框1
    QLineEdit* segmentSearchBox = nullptr;       // 编辑框3
    QPushButton* segmentSearchButton = nullptr;  // 按钮3

    QTabWidget* bottomPanel = nullptr;      // 选择夹2
    QPlainTextEdit* helpBox = nullptr;      // 编辑框1
    QRadioButton* engine3K = nullptr;       // 单选框1
    QRadioButton* engineSky = nullptr;      // 单选框2
    QRadioButton* engineBlue = nullptr;     // 单选框3
    QLineEdit* replaceWhat = nullptr;       // 编辑框4
    QLineEdit* replaceWith = nullptr;       // 编辑框5
    QPushButton* replaceButton = nullptr;   // 按钮1
    QPushButton* repairLineEnds = nullptr;  // 按钮11 "文件异常处理"
    QCheckBox* inputSorting = nullptr;      // 选择框3
    QCheckBox* severalInstances = nullptr;  // 选择框2

    QListWidget* commandPopup = nullptr;  // 列表框, floats over the window at the caret
    QProgressBar* progress = nullptr;     // 进度条1, covers the tab row during a conversion
    QTimer* viewTimer = nullptr;          // 时钟1 (400 ms): the script view follows scrolling
    QTimer* flashTimer = nullptr;         // 时钟2: the caption flash
    QTimer* recallTimer = nullptr;        // 时钟3 (50 ms): the recall key's poll
};

}  // namespace ms
