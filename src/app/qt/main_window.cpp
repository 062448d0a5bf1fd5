/*
 * Builds the main window's widgets by hand, naming each control with the form name the features
 * later look it up by. It restores and saves the window placement and wires the toolbar actions
 * and Ctrl shortcuts to the document controller and editor. It refreshes the status line on
 * editor, document and engine changes, and asks about modified documents before the window may
 * close.
 */
#include "app/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/base_folder.h"
#include "app/qt/app_context.h"
#include "app/qt/status_line.h"
#include "app/qt/toolbar_icons.h"
#include "commands/qt/command_set.h"
#include "common/file_io.h"
#include "common/qt/flow_row.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "common/qt/tab_panel.h"
#include "common/window_placement_file.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
// Sets the object name that control<T>("...") and the features find the widget by. It returns the
// same pointer, so creating and naming fit in one expression.
template <class T>
T* named(T* widget, const char* formName) {
    widget->setObjectName(QString::fromUtf8(formName));
    return widget;
}

// A box, button or check box that keeps its form size whatever the window's size.
template <class T>
T* fixed(T* widget, const char* formName, int w, int h) {
    named(widget, formName)->setFixedSize(w, h);
    return widget;
}

// An interval of 0 or less leaves the timer stopped; the caller sets it up later, as done for the
// flash timer.
QTimer* timer(QObject* parent, const char* formName, int interval) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromUtf8(formName));
    if (interval > 0) {
        t->setInterval(interval);
        t->start();
    }
    return t;
}

// Stacks owner's children top to bottom. The spacing defaults to 0, so stacked controls touch.
QVBoxLayout* column(QWidget* owner, int left, int top, int right, int bottom, int spacing = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

// The form's client size; the status bar is added below it.
constexpr QSize kFormSize(848, 555);
constexpr int kLeftPanelWidth = 152;
constexpr int kBottomPanelHeight = 130;

// A toolbar button that fits icon and text into 26 pixels of height.
class CompactToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Paints by hand instead of using the style's text-under-icon layout. The panel is drawn only
    // on hover or press, the icon at y=1, and the text in the band from y=13 down; both shift one
    // pixel right and down while pressed. For a 30-pixel button the 14-pixel icon starts at
    // (30-14)/2 = 8.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken))
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF(), mode);
        const int shift = isDown() ? 1 : 0;
        painter.drawPixmap((width() - iconSize().width()) / 2 + shift, 1 + shift, pixmap);
        painter.setFont(font());
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(shift, 13 + shift, width(), height() - 13),
                         Qt::AlignHCenter | Qt::AlignVCenter, text());
    }
};

struct ToolbarEntry {
    const char* text;  // nullptr: separator
    // Index handed to toolbarImage.
    int image;
    const char* tip;
    // Slot in controls_.toolbarActions. Separators carry Count and get no action.
    ToolbarAction action;
};
// The left-to-right order of the bar; buildToolbar derives each button's width from its text
// length.
constexpr ToolbarEntry kToolbar[] = {
    {"新建", 6, "新建文档 (Ctrl+N)", ToolbarAction::New},
    {"打开", 7, "打开文件 (Ctrl+O)", ToolbarAction::Open},
    {"保存", 5, "保存 (Ctrl+S)", ToolbarAction::Save},
    {"另存为", 5, "另存为 (Ctrl+Shift+S)", ToolbarAction::SaveAs},
    {"关闭", 1, "关闭当前文档 (Ctrl+W)", ToolbarAction::Close},
    {"撤销", 8, "撤销 (Ctrl+Z)", ToolbarAction::Undo},
    {"重复", 9, "重复 (Ctrl+Y)", ToolbarAction::Redo},
    {nullptr, 0, nullptr, ToolbarAction::Count},
    {"到英文", 0, "把脚本中的中文命令转为英文", ToolbarAction::ToEnglish},
    {"到中文", 2, "把脚本中的英文命令转为中文", ToolbarAction::ToChinese},
    {"整理", 3, "整理脚本的格式", ToolbarAction::Tidy},
    {nullptr, 0, nullptr, ToolbarAction::Count},
    {"帮助", 4, "帮助与技术支持", ToolbarAction::Help},
};
}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("群:") + supportGroup() + QStringLiteral("欢迎你!"));
    // Runs first: restorePlacement finds the splitters by name, and DocumentController takes the
    // editor, the tabs and the browser page built here.
    buildControls();
    restorePlacement();
    documents_ = new DocumentController(*this, *controls_.editor, *controls_.documentTabs,
                                        *controls_.browserPage, appContext().settings());
    // Loading and saving go through appContext at call time, so the table follows the locations
    // that initBaseFolder set.
    commands_ =
        new CommandSet([](int kind, CommandTable& table,
                          std::string* problem) { return appContext().loadCommands(kind, table, problem); },
                       [](CommandTable& table, int kind) { appContext().saveUsage(table, kind); }, this);
    serverRoot_ = new ServerRootFolder(this);
    // Runs only after documents_ exists, because the toolbar's slots live on the document
    // controller.
    connectToolbar();
    connect(controls_.editor, &EditorControl::uiUpdated, this, &MainWindow::showStatus);
    connect(documents_, &DocumentController::stateChanged, this, &MainWindow::showStatus);
    for (QRadioButton* radio : {controls_.engine3K, controls_.engineSky, controls_.engineBlue})
        connect(radio, &QRadioButton::toggled, this, &MainWindow::showStatus);
    installShortcuts();
    // Called once by hand, so the status line is filled before any signal arrives.
    showStatus();
}

void MainWindow::installShortcuts() {
    // Only keys with Ctrl, and F3 in the find box: the function keys, Enter, the popup's keys and
    // Alt+Q stay with the editing features.
    auto key = [this](const QKeySequence& sequence, auto handler) {
        auto* shortcut = new QShortcut(sequence, this);
        // WindowShortcut: the key works wherever the focus is inside this window, not only in one
        // widget.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    // A key triggers the toolbar's QAction, so it runs whatever is connected to that action,
    // exactly as a click would.
    auto entry = [this](ToolbarAction which) { return [this, which] { toolbarAction(which)->trigger(); }; };
    key(QKeySequence(Qt::CTRL | Qt::Key_N), entry(ToolbarAction::New));
    key(QKeySequence(Qt::CTRL | Qt::Key_O), entry(ToolbarAction::Open));
    key(QKeySequence(Qt::CTRL | Qt::Key_S), entry(ToolbarAction::Save));
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), entry(ToolbarAction::SaveAs));
    key(QKeySequence(Qt::CTRL | Qt::Key_W), entry(ToolbarAction::Close));
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), entry(ToolbarAction::Undo));
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), entry(ToolbarAction::Redo));
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        QLineEdit* box = controls_.findBox;
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), [this] {
        // Index 1 is the second page added in buildControls: the tool page holding the replace
        // boxes.
        controls_.bottomPanel->setCurrentIndex(1);
        QLineEdit* box = controls_.replaceWhat;
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { goToLine(); });
    // F3 in the editor inserts a dialog tag, so "find next" listens only in the find box.
    auto* findNext = new QShortcut(QKeySequence(Qt::Key_F3), controls_.findBox);
    findNext->setContext(Qt::WidgetShortcut);
    connect(findNext, &QShortcut::activated, controls_.findButton, &QPushButton::click);
    key(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { stepDocument(1); });
    // Ctrl+Shift+Tab arrives as Backtab, with or without Shift reported, so both forms step back.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { stepDocument(-1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Backtab), [this] { stepDocument(-1); });
}

void MainWindow::goToLine() {
    bool ok = false;
    const int lines = controls_.editor->lineCount();
    const QString answer =
        askText(QStringLiteral("转到行"), QStringLiteral("行号(1-%1):").arg(lines), QString(), &ok).trimmed();
    if (!ok) return;
    bool isNumber = false;
    const int line = answer.toInt(&isNumber);
    // Zero, negatives and non-numbers do nothing.
    if (!isNumber || line < 1) return;
    const long pos = controls_.editor->positionFromLine(std::min(line, lines) - 1);
    // A line inside a folded segment is unfolded: the caret must not stand in hidden text.
    controls_.editor->send(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY,
                           static_cast<uintptr_t>(std::min(line, lines) - 1));
    controls_.editor->gotoPos(pos);
    controls_.editor->setFocus();
}

void MainWindow::stepDocument(int step) {
    const int count = documents_->count();
    // With a single document there is nothing to step to, and the browser tab at index 0 is never
    // reached.
    if (count < 2) return;
    // Documents are numbered 1..count and match their tab index, because tab 0 is the browser
    // page. With 3 documents, current 3 and step 1 gives (2+1+3)%3+1 = 1; current 1 and step -1
    // gives (0-1+3)%3+1 = 3.
    const int next = (documents_->current() - 1 + step + count) % count + 1;
    controls_.documentTabs->setCurrentIndex(next);
}

void MainWindow::showStatus() {
    StatusInfo info;
    const long pos = controls_.editor->currentPos();
    info.line = controls_.editor->lineFromPosition(pos) + 1;
    // SCI_GETCOLUMN counts a tab as reaching the next tab stop, so the column matches what is
    // seen; both values are shown one-based.
    info.column =
        static_cast<int>(controls_.editor->SendScintilla(QsciScintillaBase::SCI_GETCOLUMN, pos)) + 1;
    // at() takes the one-based number of the current document.
    const DocumentEntry& entry = documents_->documents().at(documents_->current());
    info.readAs = QString::fromStdString(encodingName(entry.encoding));
    // After the user kept the document's own encoding, saves write that and not GBK.
    if (entry.keepEncoding) info.savedAs = info.readAs;
    info.lineEnd = QString::fromUtf8(lineEndName(entry.lineEnd).data(),
                                     static_cast<qsizetype>(lineEndName(entry.lineEnd).size()));
    // The engine as the tool page shows it: the checked radio button's text.
    for (const QRadioButton* radio : {controls_.engine3K, controls_.engineSky, controls_.engineBlue})
        if (radio->isChecked()) info.engine = radio->text();
    info.modified = documents_->isModified(documents_->current());
    status_->showInfo(info);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    QToolBar* toolbar = named(new QToolBar(this), "工具条1");
    controls_.toolbar = toolbar;
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    QFont font = toolbar->font();
    font.setPixelSize(10);
    // Thirteen entries share 374 pixels in one 26-pixel row: the buttons are as wide as their
    // text, so they are placed inside the bar by hand and the bar keeps that size.
    int x = 2;
    for (const ToolbarEntry& entry : kToolbar) {
        if (!entry.text) {
            auto* line = new QFrame(toolbar);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            // A 4-pixel sunken line set in a 6-pixel slot.
            line->setGeometry(x + 1, 3, 4, 20);
            x += 6;
        } else {
            const QString text = QString::fromUtf8(entry.text);
            auto* action = new QAction(toolbarImage(entry.image), text, toolbar);
            auto* button = new CompactToolButton(toolbar);
            button->setDefaultAction(action);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(14, 14));
            button->setAutoRaise(true);
            button->setFont(font);
            button->setToolTip(QString::fromUtf8(entry.tip));
            button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
            // Three-character labels get 38 pixels, two-character ones 30. Eight two-character
            // buttons (240), three three-character ones (114) and two separators (12), starting at
            // x=2, end at 368, inside the 374-pixel bar.
            const int w = text.size() > 2 ? 38 : 30;
            button->setGeometry(x, 0, w, 26);
            x += w;
            // The action is stored, not the button: connectToolbar, the shortcuts and
            // installFeatures all connect to its triggered signal.
            controls_.toolbarActions.set(entry.action, action);
        }
    }
    // A fixed size keeps the top row's layout from squeezing or stretching the hand-placed
    // buttons.
    toolbar->setFixedSize(374, 26);
}

void MainWindow::buildControls() {
    controls_.window = this;
    // The outer column holds the top row, the split area with all spare height (stretch 1), and
    // the status line.
    auto* outer = column(this, 0, 0, 0, 0);

    // Top row: toolbar at the left, find box, preview switch and history at the right.
    buildToolbar();
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 7, 24, 1);
    top->setSpacing(4);
    top->addWidget(controls_.toolbar);
    top->addStretch(1);
    top->addWidget(controls_.findBox = fixed(new QLineEdit(this), "编辑框2", 88, 24));
    top->addWidget(controls_.findButton =
                       fixed(new QPushButton(QStringLiteral("查找"), this), "按钮2", 40, 24));
    auto* preview = named(new QCheckBox(QStringLiteral("可视化"), this), "选择框1");
    preview->setFixedHeight(24);
    preview->setMinimumWidth(56);
    top->addWidget(controls_.previewBox = preview);
    top->addWidget(controls_.historyBox = fixed(new QComboBox(this), "组合框", 152, 20));
    outer->addLayout(top);

    // Left panel | (document tabs over the editor or the browser page), and below them the
    // bottom panel; both splits are the user's to move.
    auto* bottomSplit = named(new QSplitter(Qt::Vertical, this), "分隔条2");
    auto* leftSplit = named(new QSplitter(Qt::Horizontal, bottomSplit), "分隔条1");
    for (QSplitter* split : {bottomSplit, leftSplit}) {
        // No pane can be dragged down to zero, so neither panel can be lost.
        split->setChildrenCollapsible(false);
        split->setHandleWidth(3);
    }
    outer->addWidget(bottomSplit, 1);
    status_ = new StatusLine(this);
    outer->addWidget(status_);

    auto* left = named(new TabPanel(leftSplit), "选择夹1");
    controls_.leftPanel = left;
    QWidget* commonPage = left->addPage(QStringLiteral("常用功能"));
    QWidget* segmentPage = left->addPage(QStringLiteral("脚本段"));
    auto* tree = controls_.commandTree = named(new QTreeWidget(commonPage), "树型框1");
    tree->setHeaderHidden(true);
    column(commonPage, 0, 0, 0, 0)->addWidget(tree);
    auto* segmentColumn = column(segmentPage, 0, 0, 0, 0, 2);
    segmentColumn->addWidget(controls_.segmentList = named(new QListWidget(segmentPage), "列表框1"), 1);
    auto* segmentSearch = new QHBoxLayout;
    segmentSearch->setSpacing(4);
    auto* segmentBox = controls_.segmentSearchBox = named(new QLineEdit(segmentPage), "编辑框3");
    segmentBox->setFixedHeight(20);
    segmentBox->setMinimumWidth(40);
    segmentSearch->addWidget(segmentBox, 1);
    controls_.segmentSearchButton =
        fixed(new QPushButton(QStringLiteral("查找"), segmentPage), "按钮3", 40, 24);
    segmentSearch->addWidget(controls_.segmentSearchButton);
    segmentColumn->addLayout(segmentSearch);
    left->setMinimumWidth(100);

    auto* right = new QWidget(leftSplit);
    auto* rightColumn = column(right, 0, 0, 0, 0, 2);
    auto* docTabs = controls_.documentTabs = named(new DocumentTabBar(right), "选择夹3");
    docTabs->addTab(QStringLiteral("常用位置"));
    docTabs->addTab(QStringLiteral("新建文档"));
    // Tab 0 is the browser page; index 1 makes the first document's tab current at start.
    docTabs->setCurrentIndex(1);
    docTabs->setExpanding(false);
    docTabs->setUsesScrollButtons(true);
    rightColumn->addWidget(docTabs);
    // The browser page lies over the editor while the tab "常用位置" is current; the editor keeps
    // the current document underneath.
    auto* pages = new QWidget(right);
    auto* stack = new QStackedLayout(pages);
    // StackAll lays the browser page over the editor without hiding the editor; hiding the browser
    // leaves only the editor showing.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* editor = controls_.editor = named(new EditorControl(pages), "代码编辑框");
    auto* browser = named(new QGroupBox(pages), "分组框1");
    controls_.browserPage = browser;
    // The page lies over the editor: it paints its whole area, so no script text shows between
    // its controls.
    browser->setAutoFillBackground(true);
    stack->addWidget(editor);
    stack->addWidget(browser);
    stack->setCurrentWidget(editor);
    browser->hide();
    rightColumn->addWidget(pages, 1);
    right->setMinimumWidth(320);
    // Extra width goes to the editor side, and the left panel keeps its width when the window is
    // resized.
    leftSplit->setStretchFactor(0, 0);
    leftSplit->setStretchFactor(1, 1);

    auto* bottom = named(new TabPanel(bottomSplit), "选择夹2");
    controls_.bottomPanel = bottom;
    QWidget* hintPage = bottom->addPage(QStringLiteral("提示"));
    QWidget* toolPage = bottom->addPage(QStringLiteral("工具箱"));
    QWidget* noticePage = bottom->addPage(QStringLiteral("公告"));
    column(hintPage, 0, 0, 0, 0)
        ->addWidget(controls_.helpBox = named(new QPlainTextEdit(hintPage), "编辑框1"));

    // The tool page's groups keep their size and wrap to a new line when the window is narrow.
    auto* tools = new FlowRow(toolPage, 12);
    tools->setContentsMargins(8, 4, 8, 4);
    auto* engineGroup = fixed(new QGroupBox(toolPage), "分组框3", 184, 56);
    auto* engineColumn = column(engineGroup, 8, 2, 8, 4, 0);
    auto* engineLabel = named(new QLabel(QStringLiteral("M2选择"), engineGroup), "标签4");
    engineLabel->setAlignment(Qt::AlignHCenter);
    engineColumn->addWidget(engineLabel);
    auto* radios = new QHBoxLayout;
    radios->addWidget(controls_.engine3K =
                          named(new QRadioButton(QStringLiteral("3K"), engineGroup), "单选框1"));
    radios->addWidget(controls_.engineSky =
                          named(new QRadioButton(QStringLiteral("sky"), engineGroup), "单选框2"));
    radios->addWidget(controls_.engineBlue =
                          named(new QRadioButton(QStringLiteral("blue"), engineGroup), "单选框3"));
    engineColumn->addLayout(radios);
    tools->addWidget(engineGroup);
    auto* replace = new QWidget(toolPage);
    auto* replaceRow = new QHBoxLayout(replace);
    replaceRow->setContentsMargins(0, 16, 0, 16);
    replaceRow->setSpacing(2);
    replaceRow->addWidget(controls_.replaceWhat = fixed(new QLineEdit(replace), "编辑框4", 96, 24));
    replaceRow->addWidget(named(new QLabel(QStringLiteral("到"), replace), "标签2"));
    replaceRow->addWidget(controls_.replaceWith = fixed(new QLineEdit(replace), "编辑框5", 80, 24));
    replaceRow->addWidget(controls_.replaceButton =
                              fixed(new QPushButton(QStringLiteral("替换"), replace), "按钮1", 40, 24));
    replaceRow->addSpacing(8);
    controls_.repairLineEnds =
        fixed(new QPushButton(QStringLiteral("文件异常处理"), replace), "按钮11", 80, 24);
    replaceRow->addWidget(controls_.repairLineEnds);
    tools->addWidget(replace);
    auto* options = new QWidget(toolPage);
    auto* optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(0, 16, 0, 16);
    optionRow->setSpacing(8);
    optionRow->addWidget(controls_.inputSorting =
                             named(new QCheckBox(QStringLiteral("是否开启输入排序"), options), "选择框3"));
    // The top row has no room left at the form's width, so the find option sits with the others.
    // Ticked as in other editors, and the server reads commands without regard to case.
    auto* ignoreCase = named(new QCheckBox(QStringLiteral("查找时忽略大小写"), options), "选择框4");
    ignoreCase->setChecked(true);
    optionRow->addWidget(controls_.findIgnoresCase = ignoreCase);
    auto* multi = controls_.severalInstances =
        named(new QCheckBox(QStringLiteral("是否允许多个主进程"), options), "选择框2");
    optionRow->addWidget(multi);
    tools->addWidget(options);

    auto* notice = named(new QLabel(noticePage), "标签1");
    notice->setIndent(8);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setText(
        QStringLiteral("MirScript：传奇2服务端 NPC 脚本编辑器。\n"
                       "拼音首字母输入命令、中英文脚本互转、脚本整理、NPC 对话预览、服务端文件浏览。"));
    column(noticePage, 0, 4, 0, 0)->addWidget(notice);
    bottom->setMinimumHeight(60);
    // Extra height goes to the editor area, and the bottom panel keeps its height.
    bottomSplit->setStretchFactor(0, 1);
    bottomSplit->setStretchFactor(1, 0);

    // Floating controls: the command popup follows the caret, the progress bar covers the tab
    // row while a conversion runs (placed in resizeEvent).
    auto* popup = controls_.commandPopup = named(new QListWidget(this), "列表框");
    // Parented to the window, not the editor, so it can float over any child; this is only its
    // starting place and size.
    popup->setGeometry(608, 160, 144, 133);
    // Opaque, so a change of its rows repaints the list alone and not the editor lines under it.
    popup->setAutoFillBackground(true);
    popup->hide();
    auto* progress = controls_.progress = named(new QProgressBar(this), "进度条1");
    progress->hide();

    auto* historyMenu = new QMenu(this);
    historyMenu->setObjectName(QStringLiteral("cd1"));
    controls_.historyMenu = historyMenu;
    historyMenu->addAction(QStringLiteral("清除全部记录"))->setObjectName(QStringLiteral("清除全部记录"));

    controls_.viewTimer = timer(this, "时钟1", 400);
    // With interval 0 it stays stopped; the 300 ms interval is set here, and flashCaption starts
    // it.
    QTimer* flash = controls_.flashTimer = timer(browser, "时钟2", 0);
    flash->setInterval(300);
    connect(flash, &QTimer::timeout, this, &MainWindow::onFlashTick);
    // Runs every 50 ms from the start; installFeatures hands it to RecallKey.
    controls_.recallTimer = timer(browser, "时钟3", 50);

    // clicked is emitted only by the user, not by setChecked, so restoring the box from the
    // settings does not write them back.
    connect(multi, &QCheckBox::clicked, this,
            [](bool checked) { appContext().settings().setSeveralInstances(checked); });
}

void MainWindow::restorePlacement() {
    // Until the program has its own file, the place an older version kept in jbpz.ini is used.
    WindowPlacement stored;
    // If the program's own placement file cannot be read, the copy kept in the settings is used.
    if (!readWindowPlacement(windowPlacementPath(), stored))
        stored = appContext().settings().windowPlacement();
    auto* leftSplit = control<QSplitter>("分隔条1");
    auto* bottomSplit = control<QSplitter>("分隔条2");
    QSize size(stored.width, stored.height);
    // The form's client area, with the status line below it.
    if (size.width() <= 0 || size.height() <= 0) size = kFormSize + QSize(0, status_->sizeHint().height());
    QPoint at(stored.x, stored.y);
    // A place from another screen setup must not put the window out of reach.
    if (const QScreen* screen = QGuiApplication::screenAt(at + QPoint(40, 20))) {
        // The size is cut to the screen's available area: 1920×1200 stored on a 1366×728 area
        // becomes 1366×728.
        size = size.boundedTo(screen->availableGeometry().size());
    } else {
        at = QPoint(50, 50);
    }
    // The window is never made smaller than its layouts need.
    size = size.expandedTo(minimumSizeHint());
    move(at);
    resize(size);
    const int leftWidth = std::max(stored.leftPanelWidth, 40);
    // Stored panel sizes below 40, including 0 from an empty record, become 40.
    const int bottomHeight = std::max(stored.bottomPanelHeight, 40);
    // The other pane gets the rest, at least 1. With a width of 1000 and a left panel of 152 the
    // sizes are {152, 848}, which QSplitter then scales to its real size.
    leftSplit->setSizes({leftWidth, std::max(size.width() - leftWidth, 1)});
    bottomSplit->setSizes({std::max(size.height() - bottomHeight, 1), bottomHeight});
    // Maximised only after the normal geometry is set, so leaving the maximised state returns to
    // that geometry.
    if (stored.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::savePlacement() const {
    WindowPlacement p;
    // While the window is maximised or full screen, normalGeometry gives the geometry to return
    // to, not the one filling the screen.
    const QRect normal = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    p.x = normal.x();
    p.y = normal.y();
    p.width = normal.width();
    p.height = normal.height();
    p.maximized = isMaximized();
    // value() gives 0 when the splitter has no sizes; restorePlacement raises that to 40.
    p.leftPanelWidth = control<QSplitter>("分隔条1")->sizes().value(0);
    p.bottomPanelHeight = control<QSplitter>("分隔条2")->sizes().value(1);
    const std::string path = windowPlacementPath();
    std::string error;
    // A failed write is noted instead of stopping anything, so closing goes on.
    if (!writeWindowPlacement(path, p, &error)) noteWriteFailureOnce(path, error);
}

QString MainWindow::supportGroup() { return QString::fromStdString(appContext().settings().supportNumber()); }

QString MainWindow::supportAddress() {
    // Trimmed because showHelp parses the value as a URL.
    return QString::fromStdString(appContext().settings().supportPage()).trimmed();
}

void MainWindow::flashCaption() {
    flashTicks_ = 0;
    controls_.flashTimer->start(300);
}

void MainWindow::onFlashTick() {
    // There are four ticks 300 ms apart: ticks 0 and 2 alert, tick 1 does nothing, and tick 3
    // stops the timer. Calling flashCaption again restarts at tick 0.
    const int n = flashTicks_++;
    if (n == 3) {
        flashTicks_ = 0;
        controls_.flashTimer->stop();
        return;
    }
    // Ticks 0 and 2 draw attention; the platform's alert is its caption flash.
    if (n % 2 == 0) QApplication::alert(this, 300);
}

void MainWindow::restoreAndRaise() {
    // Clears only the minimised bit, so a maximised window comes back maximised, and marks the
    // window active.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::connectToolbar() {
    const ToolbarActions& actions = controls_.toolbarActions;
    // Help is connected here; installFeatures connects the conversion actions.
    connect(actions[ToolbarAction::New], &QAction::triggered, documents_, &DocumentController::newDocument);
    connect(actions[ToolbarAction::Open], &QAction::triggered, documents_,
            &DocumentController::openIntoWithDialog);
    connect(actions[ToolbarAction::Save], &QAction::triggered, documents_, &DocumentController::save);
    connect(actions[ToolbarAction::SaveAs], &QAction::triggered, documents_, &DocumentController::saveAs);
    connect(actions[ToolbarAction::Close], &QAction::triggered, documents_,
            &DocumentController::closeSelected);
    connect(actions[ToolbarAction::Undo], &QAction::triggered, controls_.editor, &EditorControl::undo);
    connect(actions[ToolbarAction::Redo], &QAction::triggered, controls_.editor, &EditorControl::redo);
    connect(actions[ToolbarAction::Help], &QAction::triggered, this, &MainWindow::showHelp);
}

namespace {
std::function<bool(const QUrl&)>& urlOpenerForTests() {
    // Empty unless a test sets it; an empty opener means QDesktopServices opens the URL.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
}  // namespace

void MainWindow::setUrlOpenerForTests(std::function<bool(const QUrl&)> opener) {
    urlOpenerForTests() = std::move(opener);
}

void MainWindow::showHelp() {
    info(QStringLiteral("欢迎加入QQ群:") + supportGroup() + QStringLiteral("以获得更多技术支持"));
    const auto& testOpener = urlOpenerForTests();
    // With scripted message boxes and no test opener, the method stops after the message.
    if (MessageBoxScript::enabled() && !testOpener) return;  // tests never start a browser
    auto open = [&testOpener](const QUrl& url) {
        return testOpener ? testOpener(url) : QDesktopServices::openUrl(url);
    };
    const QUrl address(supportAddress());
    // Only web addresses are opened: a settings value must not start arbitrary programs.
    if (address.isValid() &&
        (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))) {
        if (!open(address))
            info(QStringLiteral("没有可以打开网页的程序,请在浏览器中打开:\r\n") + address.toString());
        return;
    }
    // Without a usable web address, the readme beside the executable is opened instead.
    const QString readme =
        QString::fromStdString(readmePath(QCoreApplication::applicationDirPath().toStdString()));
    if (!QFileInfo::exists(readme)) info(QStringLiteral("找不到说明文件:") + readme);
    else if (!open(QUrl::fromLocalFile(readme)))
        info(QStringLiteral("没有可以打开说明文件的程序,请自行打开:\r\n") + readme);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The progress bar covers the document tab row, which never moves off the window's top.
    if (QProgressBar* bar = controls_.progress) {
        const QWidget* tabs = controls_.documentTabs;
        const QPoint at = tabs->mapTo(this, QPoint(0, 0));
        // Sits 4 pixels above the tab row, 32 high and at least 40 wide, so the row is covered
        // even while the tabs are narrow.
        bar->setGeometry(at.x(), at.y() - 4, std::max(tabs->width(), 40), 32);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // After one accepted close, closing_ makes later close events accept at once, without asking
    // again or saving the placement twice.
    if (closing_ || runCloseSequence()) {
        if (!closing_) savePlacement();
        closing_ = true;
        event->accept();
        return;
    }
    // Cancelled, or a save failed: the window stays open.
    event->ignore();
}

bool MainWindow::runCloseSequence() {
    // Asks in document order. Cancel or a failed save stops the close, and documents saved before
    // that stay saved.
    for (int i = 1; i <= documents_->count(); ++i) {
        if (!documents_->isModified(i)) continue;
        const QString text =
            QString::fromStdString(documents_->path(i)) + QStringLiteral("\r\n 文件已被修改是否保存!");
        const auto answer = askYesNoCancel(text);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Yes && !documents_->saveDocument(i)) return false;
    }
    // Usage counts are saved only after every modified document has been answered without
    // cancelling.
    commands_->saveUsage();
    return true;
}

}  // namespace ms
