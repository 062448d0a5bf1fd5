// The variables of the server tree in the real main window: the "变量" page lists them with
// writers and readers, filters them, and a click on a use goes there; F12 on a variable goes to
// where it is written, Shift+F12 lists its uses on the "引用" page; typing updates the page.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "app/qt/main_window.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/qt/script_analysis.h"
#include "script/qt/variables_controller.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

// Drives the real main window against a server tree written under the temporary home. Each test
// gets a fresh window and an emptied tree, so files written by one test never reach the next.
class VariablesPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageListsFiltersAndJumpsToAUse();
    void f12AndShiftF12OnAVariable();

private:
    QString writeTree(const QString& relative, const std::string& bytes);
    // Loads into the current document, then polls until the analysis has a model and is no longer
    // busy, because the page is only checked against a finished analysis.
    void load(const QString& path) {
        QVERIFY(documents()->loadFileIntoCurrent(path.toStdString()));
        QTRY_VERIFY(analysis()->model() && !analysis()->busy());
    }
    // Gives the position of a column in a line, both counting from zero. For example, posOf(2, 4)
    // is the start of the third line plus four.
    long posOf(int line, int column = 0) const { return editor()->positionFromLine(line) + column; }
    int caretLine() const { return editor()->lineFromPosition(editor()->currentPos()); }
    QString currentPath() const { return QString::fromStdString(documents()->path(documents()->current())); }
    // The page's variables, "name kind" each.
    QStringList variables() const {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->text(0) + " " + tree()->topLevelItem(i)->text(1);
        return out;
    }
    // Returns the first top-level item whose name column matches exactly, or nullptr when it is
    // absent. QTRY_VERIFY(variable(...)) relies on that to wait for a name to appear.
    QTreeWidgetItem* variable(const QString& name) const {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0) == name) return tree()->topLevelItem(i);
        return nullptr;
    }
    void showPage() {
        // The tree sits three parents below the tab widget, and its direct parent is the page that
        // gets selected. If that nesting changes, the cast gives null and the QVERIFY fails.
        auto* panel = qobject_cast<QTabWidget*>(tree()->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(panel);
        panel->setCurrentWidget(tree()->parentWidget());
        QTRY_VERIFY(tree()->isVisible());
    }

    EditorControl* editor() const { return window_->editor(); }
    DocumentController* documents() const { return window_->documents(); }
    // Both lookups go by object name, so a renamed object makes init fail its QVERIFY checks.
    ScriptAnalysis* analysis() const { return window_->findChild<ScriptAnalysis*>("scriptAnalysis"); }
    QTreeWidget* tree() const { return window_->findChild<QTreeWidget*>(QStringLiteral("变量列表")); }

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
    QString root_;
};

void VariablesPageTest::initTestCase() {
    QVERIFY(home_.isValid());
    test::useTestHome(home_);
    // The root lives inside the temporary home, so every tree file the tests write is removed with
    // it.
    root_ = home_.filePath(QStringLiteral("server"));
}

void VariablesPageTest::init() {
    MessageBoxScript::clear();
    // Emptying the tree before each window starts means the analysis only sees the files the
    // current test writes.
    QDir(root_).removeRecursively();
    QVERIFY(test::startWindow(
        window_, {.afterStartUp = [this] { window_->serverRoot()->setPath(root_.toStdString()); },
                  .focusEditor = true}));
    QVERIFY(analysis());
    QVERIFY(tree());
}

// Destroying the window between tests lets init build the next one on a clean tree.
void VariablesPageTest::cleanup() { window_.reset(); }

QString VariablesPageTest::writeTree(const QString& relative, const std::string& bytes) {
    // Files go under Mir200/Envir inside the root. For example, "Market_Def/w-3.txt" becomes root_
    // + "/Mir200/Envir/Market_Def/w-3.txt", and missing folders are made first. The result is an
    // empty path when the file cannot be opened.
    const QString path = root_ + QStringLiteral("/Mir200/Envir/") + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

void VariablesPageTest::pageListsFiltersAndJumpsToAUse() {
    // The writer sets G1 and the flag [7], and the reader checks [7] and prints G1, so each
    // variable has uses in both files.
    const QString writer =
        writeTree(QStringLiteral("Market_Def/w-3.txt"), "[@main]\r\n#ACT\r\nMOV G1 5\r\nSET [7] 1\r\n");
    const QString reader = writeTree(QStringLiteral("Market_Def/r-3.txt"),
                                     "[@main]\r\n#IF\r\nCHECK [7] 1\r\n#SAY\r\nG1 = <$STR(G1)>\r\n");
    load(reader);
    showPage();
    // This is polled rather than compared once, since the list fills in after the analysis runs.
    QTRY_COMPARE(variables(), QStringList({"G1 编号变量", "[7] 任务标志"}));
    // Column 2 of G1 names the file that writes it. Column 3 counts its reads, here the one in the
    // loaded reader, shown as 本文件.
    QTRY_VERIFY(variable("G1")->text(2).contains("Market_Def/w-3.txt"));
    QCOMPARE(variable("G1")->text(3), QStringLiteral("1 处: 本文件"));
    auto* freeNumbers = window_->findChild<QLabel*>(QStringLiteral("空闲编号"));
    // G1 is the only G variable used, so the free G numbers read 0 and then 2 onward.
    QVERIFY(freeNumbers->text().contains(QStringLiteral("G: 0 2-")));

    // Filter by kind, then by name.
    auto* kind = window_->findChild<QComboBox*>(QStringLiteral("变量类型"));
    // The kind is chosen by its text, so the test does not depend on the combo's item order.
    kind->setCurrentIndex(kind->findText(QStringLiteral("任务标志")));
    QCOMPARE(variables(), QStringList({"[7] 任务标志"}));
    kind->setCurrentIndex(0);
    // The name filter ignores case: "g1" keeps G1 and drops [7].
    window_->findChild<QLineEdit*>(QStringLiteral("变量筛选"))->setText(QStringLiteral("g1"));
    QCOMPARE(variables(), QStringList({"G1 编号变量"}));

    // A click on the write of G1 opens the other file at it.
    QTreeWidgetItem* g1 = variable("G1");
    // The use rows are children of the variable item. They only get a valid visual rect once
    // expanded and scrolled into view, hence the polling before the click.
    g1->setExpanded(true);
    QTreeWidgetItem* write = nullptr;
    for (int i = 0; i < g1->childCount(); ++i)
        if (g1->child(i)->text(1) == QStringLiteral("写入")) write = g1->child(i);
    QVERIFY(write);
    tree()->scrollToItem(write);
    QTRY_VERIFY(tree()->visualItemRect(write).isValid());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(write).center());
    QCOMPARE(currentPath(), writer);
    QCOMPARE(caretLine(), 2);
    QCOMPARE(editor()->currentPos(), posOf(2, 4));

    // Typing in the document changes the page once the typing pauses.
    window_->findChild<QLineEdit*>(QStringLiteral("变量筛选"))->clear();
    QTRY_VERIFY(analysis()->model() && !analysis()->busy());
    editor()->insertTextAt(posOf(3), "MOV N3 1\r\n");
    showPage();
    QTRY_VERIFY(variable("N3"));
    QCOMPARE(variable("N3")->text(2), QStringLiteral("1 处: 本文件"));
}

void VariablesPageTest::f12AndShiftF12OnAVariable() {
    // The declaring file is never loaded, so its site can only come from reading the tree.
    const QString declaring = writeTree(QStringLiteral("Market_Def/d-3.txt"),
                                        "[@main]\r\n#ACT\r\nVAR Integer HUMAN Kills 0\r\nMOV S1 1\r\n");
    const QString using_ =
        writeTree(QStringLiteral("Market_Def/u-3.txt"),
                  "[@main]\r\n#ACT\r\nCALCVAR HUMAN Kills + 1\r\n#SAY\r\n<$HUMAN(Kills)>\r\n");
    load(using_);
    auto* variables = window_->findChild<VariablesController*>();
    // The declaring file comes with the tree, read off the GUI thread.
    QTRY_VERIFY(variables->index().find("HUMAN:KILLS") &&
                variables->index().find("HUMAN:KILLS")->sites.size() == 3);
    editor()->gotoPos(posOf(4, 9));
    QTest::keyClick(editor(), Qt::Key_F12, Qt::ShiftModifier);
    auto* uses = window_->findChild<QListWidget*>(QStringLiteral("引用列表"));
    QVERIFY(uses->isVisible());
    QStringList rows;
    for (int i = 0; i < uses->count(); ++i) rows << uses->item(i)->text();
    // Row line numbers count from one: CALCVAR is at line index 2 and shows as 3 行. The other file
    // is named by its path below Envir.
    QCOMPARE(rows, QStringList({"本文件 3 行: CALCVAR HUMAN Kills + 1", "本文件 5 行: <$HUMAN(Kills)>",
                                "Market_Def/d-3.txt 3 行: VAR Integer HUMAN Kills 0"}));
    QTest::keyClick(editor(), Qt::Key_F12);
    QCOMPARE(currentPath(), declaring);
    QCOMPARE(editor()->currentPos(), posOf(2, 18));
}

QTEST_MAIN(VariablesPageTest)
#include "variables_page_test.moc"
