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
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "app/qt/app_context.h"
#include "app/qt/message_box.h"
#include "app/qt/tab_panel.h"
#include "app/qt/toolbar_icons.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
template <class T>
T* place(T* widget, const char* formName, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromUtf8(formName));
    if (w > 0 && h > 0) widget->setGeometry(x, y, w, h);
    else {
        widget->adjustSize();
        widget->move(x, y);
    }
    return widget;
}

QTimer* timer(QObject* parent, const char* formName, int interval) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromUtf8(formName));
    if (interval > 0) {
        t->setInterval(interval);
        t->start();
    }
    return t;
}

// A toolbar button that fits icon and text into 26 pixels of height.
class CompactToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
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
    int image;
};
constexpr ToolbarEntry kToolbar[] = {
    {"新建", 6},  {"打开", 7},   {"保存", 5},   {"另存为", 5}, {"关闭", 1},  {"撤销", 8}, {"重复", 9},
    {nullptr, 0}, {"到英文", 0}, {"到中文", 2}, {"整理", 3},   {nullptr, 0}, {"帮助", 4},
};
}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("群:") + supportGroup() + QStringLiteral("欢迎你!"));
    buildControls();
    move(50, 50);
    // The form's controls reach 848 wide and 555 high; the client area is made to hold them all.
    resize(848, 555);
    documents_ = new DocumentController(*this);
    connect(this, &MainWindow::toolbarClicked, this, &MainWindow::onToolbar);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar() {
    toolbar_ = place(new QToolBar(this), "工具条1", 8, 8, 374, 40);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    QFont font = toolbar_->font();
    font.setPixelSize(10);
    // Thirteen entries share 374 pixels, and the tab strips start 26 pixels below the toolbar's
    // top, so the buttons are placed by hand: as wide as their text, 26 pixels high, at the top.
    int x = 2;
    int index = 0;
    for (const ToolbarEntry& entry : kToolbar) {
        if (!entry.text) {
            auto* line = new QFrame(toolbar_);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setGeometry(x + 1, 3, 4, 20);
            x += 6;
            toolbarActions_.push_back(nullptr);
        } else {
            const QString text = QString::fromUtf8(entry.text);
            auto* action = new QAction(toolbarImage(entry.image), text, toolbar_);
            connect(action, &QAction::triggered, this, [this, index] { emit toolbarClicked(index); });
            auto* button = new CompactToolButton(toolbar_);
            button->setDefaultAction(action);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(14, 14));
            button->setAutoRaise(true);
            button->setFont(font);
            button->setToolTip(QString());  // the toolbar shows no tooltips
            button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
            const int w = text.size() > 2 ? 38 : 30;
            button->setGeometry(x, 0, w, 26);
            x += w;
            toolbarActions_.push_back(action);
        }
        ++index;
    }
}

void MainWindow::buildControls() {
    buildToolbar();
    place(new QLineEdit(this), "编辑框2", 480, 8, 88, 24);
    place(new QPushButton(QStringLiteral("查找"), this), "按钮2", 568, 7, 40, 24);
    place(new QCheckBox(QStringLiteral("可视化"), this), "选择框1", 612, 8, 56, 24);
    place(new QComboBox(this), "组合框", 672, 10, 152, 20);

    auto* docTabs = place(new DocumentTabBar(this), "选择夹3", 152, 34, 688, 20);
    docTabs->addTab(QStringLiteral("常用位置"));
    docTabs->addTab(QStringLiteral("新建文档"));
    docTabs->setCurrentIndex(1);

    auto* left = place(new TabPanel(this), "选择夹1", 0, 40, 155, 384);
    QWidget* commonPage = left->addPage(QStringLiteral("常用功能"));
    QWidget* segmentPage = left->addPage(QStringLiteral("脚本段"));
    auto* tree = place(new QTreeWidget(commonPage), "树型框1", 1, 20, 152, 364);
    tree->setHeaderHidden(true);
    place(new QListWidget(segmentPage), "列表框1", 1, 20, 152, 340);
    place(new QLineEdit(segmentPage), "编辑框3", 0, 360, 104, 20);
    place(new QPushButton(QStringLiteral("查找"), segmentPage), "按钮3", 112, 357, 40, 24);

    editor_ = place(new EditorControl(this), "代码编辑框", 152, 56, 688, 368);

    auto* popup = place(new QListWidget(this), "列表框", 608, 160, 144, 133);
    popup->hide();
    auto* browser = place(new QGroupBox(this), "分组框1", 152, 104, 696, 368);
    browser->hide();

    auto* bottom = place(new TabPanel(this), "选择夹2", 0, 425, 848, 130);
    QWidget* hintPage = bottom->addPage(QStringLiteral("提示"));
    QWidget* toolPage = bottom->addPage(QStringLiteral("工具箱"));
    QWidget* noticePage = bottom->addPage(QStringLiteral("公告"));
    place(new QPlainTextEdit(hintPage), "编辑框1", 0, 20, 840, 110);
    place(new QLineEdit(toolPage), "编辑框4", 208, 41, 96, 24);
    place(new QLabel(QStringLiteral("到"), toolPage), "标签2", 304, 45, 0, 0)->move(306, 45);
    place(new QLineEdit(toolPage), "编辑框5", 320, 41, 80, 24);
    place(new QPushButton(QStringLiteral("替换"), toolPage), "按钮1", 400, 40, 40, 24);
    place(new QCheckBox(QStringLiteral("是否开启输入排序"), toolPage), "选择框3", 544, 39, 120, 24);
    auto* multi =
        place(new QCheckBox(QStringLiteral("是否允许多个主进程"), toolPage), "选择框2", 672, 39, 128, 24);
    place(new QPushButton(QStringLiteral("文件异常处理"), toolPage), "按钮11", 448, 40, 80, 24);
    auto* engineGroup = place(new QGroupBox(toolPage), "分组框3", 8, 24, 184, 56);
    place(new QRadioButton(QStringLiteral("3K"), engineGroup), "单选框1", 8, 24, 48, 24);
    place(new QRadioButton(QStringLiteral("sky"), engineGroup), "单选框2", 64, 24, 52, 24);
    place(new QRadioButton(QStringLiteral("blue"), engineGroup), "单选框3", 120, 24, 56, 24);
    auto* engineLabel = place(new QLabel(QStringLiteral("M2选择"), toolPage), "标签4", 64, 24, 0, 0);
    engineLabel->setAutoFillBackground(true);
    engineLabel->raise();
    auto* notice = place(new QLabel(noticePage), "标签1", -16, 23, 496, 88);
    notice->setIndent(24);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setText(
        QStringLiteral("MirScript：传奇2服务端 NPC 脚本编辑器。\n"
                       "拼音首字母输入命令、中英文脚本互转、脚本整理、NPC 对话预览、服务端文件浏览。"));

    auto* progress = place(new QProgressBar(this), "进度条1", 320, 32, 568, 32);
    progress->hide();

    auto* historyMenu = new QMenu(this);
    historyMenu->setObjectName(QStringLiteral("cd1"));
    historyMenu->addAction(QStringLiteral("清除全部记录"))->setObjectName(QStringLiteral("清除全部记录"));

    timer(this, "时钟1", 400);
    QTimer* flash = timer(browser, "时钟2", 0);
    flash->setInterval(300);
    connect(flash, &QTimer::timeout, this, &MainWindow::onFlashTick);
    timer(browser, "时钟3", 50);

    connect(multi, &QCheckBox::clicked, this,
            [](bool checked) { appContext().settings().setSeveralInstances(checked); });
}

QAction* MainWindow::toolbarAction(int index) const {
    if (index < 0 || index >= static_cast<int>(toolbarActions_.size())) return nullptr;
    return toolbarActions_[static_cast<size_t>(index)];
}

QString MainWindow::supportGroup() { return QString::fromStdString(appContext().settings().supportNumber()); }

QString MainWindow::supportAddress() {
    return QString::fromStdString(appContext().settings().supportPage()).trimmed();
}

void MainWindow::setProgressVisible(bool visible) {
    if (auto* bar = control<QProgressBar>("进度条1")) {
        bar->setVisible(visible);
        if (visible) bar->raise();
    }
}

void MainWindow::flashCaption() {
    flashTicks_ = 0;
    if (auto* t = control<QTimer>("时钟2")) t->start(300);
}

void MainWindow::onFlashTick() {
    const int n = flashTicks_++;
    if (n == 3) {
        flashTicks_ = 0;
        if (auto* t = control<QTimer>("时钟2")) t->stop();
        return;
    }
    // Ticks 0 and 2 draw attention; the platform's alert is its caption flash.
    if (n % 2 == 0) QApplication::alert(this, 300);
}

void MainWindow::restoreAndRaise() {
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::onToolbar(int index) {
    switch (index) {
    case 0:
        documents_->newDocument();
        break;
    case 1:
        documents_->openIntoWithDialog();
        break;
    case 2:
        documents_->save();
        break;
    case 3:
        documents_->saveAs();
        break;
    case 4:
        documents_->closeSelected();
        break;
    case 5:
        editor_->undo();
        break;
    case 6:
        editor_->redo();
        break;
    case 12:
        showHelp();
        break;
    default:
        break;
    }
}

void MainWindow::showHelp() {
    info(QStringLiteral("欢迎加入QQ群:") + supportGroup() + QStringLiteral("以获得更多技术支持"));
    if (MessageBoxScript::enabled()) return;  // tests never start a browser
    const QUrl address(supportAddress());
    // Only web addresses are opened: a settings value must not start arbitrary programs.
    if (address.isValid() &&
        (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))) {
        QDesktopServices::openUrl(address);
        return;
    }
    const QString readme = QCoreApplication::applicationDirPath() + QStringLiteral("/README.md");
    if (QFileInfo::exists(readme)) QDesktopServices::openUrl(QUrl::fromLocalFile(readme));
    else info(QStringLiteral("找不到说明文件:") + readme);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) applyLayout();
}

void MainWindow::applyLayout() {
    const Qt::WindowStates states = windowState();
    int s = 0;
    if (states & Qt::WindowMinimized) s = 1;
    else if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) s = 3;
    // A window manager may report the maximized state before the final size arrives, so a new
    // size while maximized is laid out again.
    if (s == layoutState_ && !(s == 3 && size() != layoutSize_)) return;
    auto* left = control<TabPanel>("选择夹1");
    auto* tabs = control<QWidget>("选择夹3");
    auto* bottom = control<TabPanel>("选择夹2");
    auto* tree = control<QWidget>("树型框1");
    auto* segments = control<QWidget>("列表框1");
    auto* search = control<QWidget>("编辑框3");
    auto* searchButton = control<QWidget>("按钮3");
    auto* help = control<QWidget>("编辑框1");
    if (!left || !tabs || !bottom || !tree || !segments || !search || !searchButton || !help) return;
    if (s == 3) {
        layoutState_ = 3;
        layoutSize_ = size();
        const int W = width();
        const int H = height();
        left->resize(W, H);
        editor_->resize(W - 147, H - 165);
        tabs->resize(editor_->width(), tabs->height());
        left->resize(left->width(), editor_->height());
        bottom->move(bottom->x(), editor_->y() + editor_->height());
        tree->resize(tree->width(), editor_->height() - 26);
        segments->resize(segments->width(), tree->height() - 22);
        search->move(search->x(), left->height() - 25);
        searchButton->move(searchButton->x(), search->y());
        bottom->resize(W, bottom->height());
        help->resize(W, help->height());
    } else if (s == 0) {
        layoutState_ = 0;
        editor_->resize(688, 344);
        tabs->resize(688, tabs->height());
        left->resize(left->width(), 344);
        bottom->move(bottom->x(), 425);
        tree->resize(tree->width(), 318);
        segments->resize(segments->width(), 296);
        search->move(search->x(), 320);
        searchButton->move(searchButton->x(), 320);
        bottom->resize(848, bottom->height());
        help->resize(840, help->height());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing_ || runCloseSequence()) {
        closing_ = true;
        event->accept();
        return;
    }
    event->ignore();
}

bool MainWindow::runCloseSequence() {
    for (int i = 1; i <= documents_->count(); ++i) {
        if (!documents_->isModified(i)) continue;
        const QString text =
            QString::fromStdString(documents_->path(i)) + QStringLiteral("\r\n 文件已被修改是否保存!");
        const auto answer = askYesNoCancel(text);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Yes && !documents_->saveDocument(i)) return false;
    }
    AppContext& ctx = appContext();
    if (ctx.commands.count() >= 1) ctx.commands.saveUsage(ctx.baseFolder, ctx.engineKind);
    return true;
}

}  // namespace ms
