#pragma once
// MainWindow: the program's only main window. Its controls sit in layouts and two splitters
// (分隔条1: left panel | editor, 分隔条2: editor | bottom panel), so every size keeps them all
// visible and apart; each carries its form name as objectName. Features are handed the controls
// they use from controls(); control<T>(formName) remains for start-up and the tests. The window opens at the
// form's size, or where the user left it (window.ini in the user's configuration folder; an older
// place in jbpz.ini section "ck" is read until then); it is created hidden and start-up shows it.
//
// Control kinds: 工具条1 QToolBar; 编辑框2 编辑框3 编辑框4 编辑框5 QLineEdit; 按钮1 按钮2 按钮3
// 按钮11 QPushButton; 选择框1 选择框2 选择框3 QCheckBox; 组合框 QComboBox; 进度条1 QProgressBar;
// 选择夹3 DocumentTabBar; 选择夹1 选择夹2 TabPanel (pages hold the page controls); 树型框1
// QTreeWidget; 列表框1 列表框 QListWidget; 代码编辑框 EditorControl; 分组框1 分组框3 QGroupBox;
// 编辑框1 QPlainTextEdit; 标签1 标签2 标签4 QLabel; 单选框1..3 QRadioButton; 时钟1..3 QTimer;
// cd1 QMenu (history combo's menu).
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "common/qt/window_controls.h"

class QAction;
class QUrl;
class QToolBar;

namespace ms {

class CommandSet;
class DocumentController;
class ServerRootFolder;
class StatusLine;
class EditorControl;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    template <class T>
    T* control(const char* formName) const {
        return findChild<T*>(QString::fromUtf8(formName));
    }
    const WindowControls& controls() const { return controls_; }
    EditorControl* editor() const { return controls_.editor; }
    DocumentController* documents() const { return documents_; }
    // The command table of the chosen engine: start-up loads it, the close saves its usage counts.
    CommandSet* commands() const { return commands_; }
    // The server root: start-up restores it, the file browser changes it.
    ServerRootFolder* serverRoot() const { return serverRoot_; }

    void flashCaption();  // inverts the caption twice over four ticks of 时钟2 (300 ms)
    // Ctrl+G: asks for a line number and puts the caret at the start of that line.
    void goToLine();
    // Restores a minimized window and brings it to the front.
    void restoreAndRaise();

    QAction* toolbarAction(ToolbarAction which) const { return controls_.toolbarActions[which]; }

    // The support group's number and web page ("ml" keys "qh" and "wz"; empty by default).
    static QString supportGroup();
    static QString supportAddress();
    // "帮助" opens pages through this instead of the desktop while set (empty: the desktop's).
    static void setUrlOpenerForTests(std::function<bool(const QUrl&)> opener);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildToolbar();
    void connectToolbar();
    void restorePlacement();
    void showStatus();
    void installShortcuts();
    void stepDocument(int step);  // Ctrl+Tab: the next document, round the ends
    void savePlacement() const;
    void onFlashTick();
    void showHelp();
    bool runCloseSequence();

    WindowControls controls_;
    DocumentController* documents_ = nullptr;
    CommandSet* commands_ = nullptr;
    ServerRootFolder* serverRoot_ = nullptr;
    StatusLine* status_ = nullptr;
    int flashTicks_ = 0;
    bool closing_ = false;
};

}  // namespace ms
