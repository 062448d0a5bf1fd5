// The main window's layout at the sizes users give it: every named control inside its parent
// and clear of the others, the tab strips taking clicks, the editor growing while boxes keep
// their size, the same places after maximize and restore, and the window's place and splitters
// kept in jbpz.ini.
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <map>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "common/file_io.h"
#include "common/window_placement_file.h"
#include "documents/qt/document_tab_bar.h"
#include "editing/qt/editor_control.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

// The command popup follows the caret and the progress bar covers the tab row for a moment:
// both float over the layout on purpose.
bool floats(const QWidget* w) {
    return w->objectName() == QStringLiteral("列表框") || w->objectName() == QStringLiteral("进度条1");
}

bool within(const QWidget* w, const QWidget* ancestor) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

// Named controls the window shows now (tab pages not selected, the hidden popup and so on are
// left out).
QList<QWidget*> shownControls(QWidget& window) {
    QList<QWidget*> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Qt's own parts (splitter handles, a tab widget's bar) are judged through their owners.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (floats(w) || !w->isVisibleTo(&window)) continue;
        if (w->window() != &window) continue;  // menus and other top-level windows
        shown << w;
    }
    return shown;
}

QRect inWindow(const QWidget* w, const QWidget& window) {
    return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
}

// Empty when the layout holds; otherwise one line per fault.
QStringList layoutFaults(QWidget& window) {
    QStringList faults;
    const QList<QWidget*> shown = shownControls(window);
    for (QWidget* w : shown) {
        if (w->width() <= 0 || w->height() <= 0) faults << w->objectName() + " has no area";
        for (const QWidget* p = w; p->parentWidget() && p != &window; p = p->parentWidget())
            if (!p->parentWidget()->rect().contains(p->geometry()))
                faults << w->objectName() + " reaches outside " +
                              p->parentWidget()->metaObject()->className();
    }
    // The browser page lies over the editor by design; every other pair stays apart.
    const QWidget* editor = window.findChild<QWidget*>(QStringLiteral("代码编辑框"));
    const QWidget* browser = window.findChild<QWidget*>(QStringLiteral("分组框1"));
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget* a = shown[i];
            const QWidget* b = shown[j];
            if (within(a, b) || within(b, a)) continue;
            if ((within(a, editor) && within(b, browser)) || (within(b, editor) && within(a, browser)))
                continue;
            if (inWindow(a, window).intersects(inWindow(b, window)))
                faults << a->objectName() + " overlaps " + b->objectName();
        }
    }
    // Every tab of the three strips answers a click at its middle.
    QList<QTabBar*> bars{window.findChild<QTabBar*>(QStringLiteral("选择夹3"))};
    for (const char* panel : {"选择夹1", "选择夹2"})
        bars << window.findChild<QTabWidget*>(QString::fromUtf8(panel))->tabBar();
    for (QTabBar* bar : bars) {
        for (int t = 0; t < bar->count(); ++t) {
            const QRect tab = bar->tabRect(t).intersected(bar->rect());
            if (tab.isEmpty()) continue;  // scrolled out of the strip, reachable by its arrows
            QWidget* hit = window.childAt(bar->mapTo(&window, tab.center()));
            if (!hit || !within(hit, bar)) faults << bar->tabText(t) + " does not take clicks";
        }
    }
    return faults;
}

std::map<QString, QRect> places(QWidget& window) {
    std::map<QString, QRect> result;
    for (QWidget* w : shownControls(window)) result[w->objectName()] = inWindow(w, window);
    return result;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;

    QWidget& control(const char* name) { return *window_->control<QWidget>(name); }
    void open() { QVERIFY(test::startWindow(window_)); }
    void showBrowser(bool shown) {
        window_->control<DocumentTabBar>("选择夹3")->setCurrentIndex(shown ? 0 : 1);
        QTRY_COMPARE(control("分组框1").isVisible(), shown);
    }
    void verifyLayout(const char* where) {
        for (bool browser : {false, true}) {
            showBrowser(browser);
            // Showing a page may grow the window's minimum size: wait for the layout to settle.
            QStringList faults;
            QTRY_VERIFY2((faults = layoutFaults(*window_)).isEmpty(),
                         qPrintable(QString::fromUtf8(where) + (browser ? " (browser): " : ": ") +
                                    faults.join(QStringLiteral("; "))));
        }
        showBrowser(false);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        test::useTestHome(home_);
    }

    void init() { open(); }
    void cleanup() { window_.reset(); }

    void browserPageHidesTheScriptBeneath() {
        // A black editor under the page: any of it showing between the page's buttons is black.
        EditorControl* editor = window_->editor();
        editor->styleSetBack(32, Qt::black);
        editor->send(QsciScintillaBase::SCI_STYLECLEARALL);
        editor->setDocumentText(std::string(40, '\n'));
        showBrowser(true);
        auto* left = window_->control<QWidget>("按钮9");
        auto* right = window_->control<QWidget>("按钮10");
        QVERIFY(left && right);
        const QImage shot = window_->grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        const int from = left->mapTo(window_.get(), QPoint(left->width(), 0)).x();
        const int to = right->mapTo(window_.get(), QPoint(0, 0)).x();
        QVERIFY(to > from);
        const int top = left->mapTo(window_.get(), QPoint(0, 0)).y();
        for (int x = from; x < to; ++x)
            for (int y = top; y < top + left->height(); ++y)
                QVERIFY2(shot.pixelColor(QPoint(x, y) * scale) != QColor(Qt::black),
                         qPrintable(QStringLiteral("editor shows at %1,%2").arg(x).arg(y)));
    }

    void opensAtTheFormSize() {
        // The form's client area and the status line, as far as the screen allows.
        const QSize form(848, 555 + control("状态栏").sizeHint().height());
        QCOMPARE(window_->size(), form.boundedTo(window_->screen()->availableGeometry().size()));
        QCOMPARE(control("工具条1").size(), QSize(374, 26));
        QCOMPARE(control("选择夹1").width(), 152);
        QCOMPARE(control("选择夹2").height(), 130);
        verifyLayout("form size");
    }

    void everySizeKeepsEverythingUsable_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(1, 1);
        QTest::newRow("narrow and tall") << QSize(600, 900);
        QTest::newRow("wide and low") << QSize(1600, 300);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void everySizeKeepsEverythingUsable() {
        QFETCH(QSize, size);
        const QSize editorBefore = control("代码编辑框").size();
        const QSize findBox = control("编辑框2").size();
        window_->resize(size);
        QTRY_COMPARE(window_->size(), size.expandedTo(window_->minimumSizeHint()));
        verifyLayout(QTest::currentDataTag());
        QCOMPARE(control("工具条1").size(), QSize(374, 26));
        QCOMPARE(control("编辑框2").size(), findBox);
        if (size.width() > 848 && size.height() > 555) {
            QVERIFY(control("代码编辑框").width() > editorBefore.width());
            QVERIFY(control("代码编辑框").height() > editorBefore.height());
        }
    }

    void maximizeAndRestoreKeepTheLayout() {
        verifyLayout("before");
        const auto before = places(*window_);
        const QSize size = window_->size();
        window_->showMaximized();
        QTRY_VERIFY(window_->isMaximized());
        verifyLayout("maximized");
        window_->showNormal();
        QTRY_VERIFY(!window_->isMaximized());
        QTRY_COMPARE(window_->size(), size);
        verifyLayout("restored");
        const auto after = places(*window_);
        for (const auto& [name, place] : before)
            QCOMPARE(after.count(name) ? after.at(name) : QRect(), place);
    }

    void windowPlaceAndSplittersAreRemembered() {
        window_->resize(780, 560);
        QTRY_COMPARE(window_->size(), QSize(780, 560));
        auto* leftSplit = window_->control<QSplitter>("分隔条1");
        auto* bottomSplit = window_->control<QSplitter>("分隔条2");
        leftSplit->setSizes({220, leftSplit->width() - 220 - leftSplit->handleWidth()});
        bottomSplit->setSizes({bottomSplit->height() - 150 - bottomSplit->handleWidth(), 150});
        QTRY_COMPARE(control("选择夹1").width(), 220);
        const std::string ini = appContext().settings().path();
        const std::string iniBefore = readFileOrEmpty(ini);
        QVERIFY(window_->close());
        // Kept in a file of the program's own: jbpz.ini, GBK and read by other programs, is not
        // rewritten for it.
        QCOMPARE(readFileOrEmpty(ini), iniBefore);
        WindowPlacement stored;
        QVERIFY(readWindowPlacement(windowPlacementPath(), stored));
        QCOMPARE(QSize(stored.width, stored.height), QSize(780, 560));
        QCOMPARE(stored.leftPanelWidth, 220);
        QCOMPARE(stored.bottomPanelHeight, 150);

        open();
        QCOMPARE(window_->size(), QSize(780, 560));
        QTRY_COMPARE(control("选择夹1").width(), 220);
        QTRY_COMPARE(control("选择夹2").height(), 150);
        verifyLayout("reopened");

        // The next test starts from the form again.
        window_.reset();
        QVERIFY(writeWindowPlacement(windowPlacementPath(), WindowPlacement{}));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
