// Moving through a script by its labels in the real main window: go to definition (F12 and
// Ctrl+click, into called files too), back and forward, references across the server tree,
// rename with its preview, the segment list and folding from the model, and the popup's sections.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/qt/command_set.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "script/qt/rename_controller.h"
#include "script/qt/script_analysis.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

using Base = QsciScintillaBase;

// GBK 测试
const std::string kTest = "\xb2\xe2\xca\xd4";

const std::string kCaller = "[@main]\r\n#ACT\r\n#CALL [sub\\B.TXT] @entry\r\nGOTO @entry\r\n";
const std::string kCalled =
    "[@entry]\r\n#SAY\r\n" + kTest + " <go/@entry>\r\n[@other]\r\n#ACT\r\nGOTO @entry\r\n";

}  // namespace

// init builds a new MainWindow for each test and cleanup destroys it. All tests share one
// temporary home, and the server tree under that home is wiped before each test.
class ScriptNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void f12GoesToTheLabelAndAltArrowsComeBack();
    void ctrlClickOnACallOpensTheCalledFileAtItsLabel();
    void f12OnALabelOfACalledFileOpensIt();
    void undefinedLabelMovesNothing();
    void shiftF12ListsPlacesInTheFileAndItsCallers();
    void renameShowsTheChangesAndLeavesCallersModified();
    void renameRefusesANameAlreadyUsed();
    void renameReadsUnsavedTabsAndLeavesNoFalseProblems();
    void labelOfAnUnsavedTabSatisfiesACaller();
    void segmentListHoldsEveryLabelInOrderAsTheUserTypes();
    void segmentsFoldUnderTheirLabels();
    void popupFollowsTheSection();
    void f12OnAnNpcListLineOpensItsScript();

private:
    void load(const std::string& path);
    QString writeTree(const QString& relative, const std::string& bytes);
    // QTRY_VERIFY keeps processing events until the condition holds or its timeout passes. This
    // lets the background analysis finish before a test asserts anything about problems or
    // definitions.
    void waitIdle() { QTRY_VERIFY(analysis()->model() && !analysis()->busy()); }
    // Columns are byte offsets into the editor's UTF-8 text, not characters. For example, 测试
    // followed by a space puts the next character at column 7.
    long posOf(int line, int column = 0) const { return editor()->positionFromLine(line) + column; }
    int caretLine() const { return editor()->lineFromPosition(editor()->currentPos()); }
    // Keys go to the editor widget, so its shortcuts fire as if the user had pressed them there.
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(editor(), static_cast<Qt::Key>(k), mods);
    }
    // Returns an empty list when no list widget has that object name, because the null check is
    // part of the loop condition.
    QStringList rows(const char* name) const;
    // Types text at the end of the current document, which stays unsaved.
    void append(const std::string& utf8) {
        // The text is inserted at the byte length of the document, which is its end. Nothing is
        // saved, so later checks can tell unsaved text from what is on disk.
        editor()->insertTextAt(static_cast<long>(editor()->textView().size()), utf8);
        QVERIFY(documents()->isModified(documents()->current()));
    }
    // Documents are numbered from 1 to count(). The method returns 0 when no tab holds exactly
    // that path string, and callers test for a result above 0.
    int documentOf(const QString& path) const {
        for (int i = 1; i <= documents()->count(); ++i)
            if (QString::fromStdString(documents()->path(i)) == path) return i;
        return 0;
    }
    // "code@line" of the problems that depend on other files (the test's command table is too
    // small for the command checks).
    QStringList labelProblems() const {
        QStringList out;
        for (const Diagnostic& d : analysis()->problems())
            if (d.code != "unknown-command")
                out << QString::fromStdString(d.code + "@" + std::to_string(d.line));
        return out;
    }

    EditorControl* editor() const { return window_->editor(); }
    DocumentController* documents() const { return window_->documents(); }
    ScriptAnalysis* analysis() const { return window_->findChild<ScriptAnalysis*>("scriptAnalysis"); }

    // The temporary folder acts as the application's home and holds the server tree. It is removed
    // when the test object goes away.
    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
    // Set to "<home>/server". writeTree puts files under its Mir200/Envir folder.
    QString root_;
};

void ScriptNavigationTest::initTestCase() {
    QVERIFY(home_.isValid());
    // The test home is set before any window starts, so every window of the run reads and writes
    // settings there.
    test::useTestHome(home_);
    root_ = home_.filePath(QStringLiteral("server"));
}

void ScriptNavigationTest::init() {
    MessageBoxScript::clear();
    // Removing the tree before the window starts means the analysis sees only the files the
    // current test writes.
    QDir(root_).removeRecursively();
    // This runs after start-up. It points the server root at the wiped tree and replaces the
    // command table with three records: two conditions and one action, and only the action has 9
    // in its numeric field. The popup test depends on these records: a condition comes first under
    // #IF and the action comes first under #ACT.
    const auto setUp = [this] {
        window_->serverRoot()->setPath(root_.toStdString());
        CommandTable table;
        table.records().push_back({"PD", "CHECKLEVEL", "\xb5\xc8\xbc\xb6", "", 0, "condition", ""});
        table.records().push_back({"PA", "CHECKITEM", "\xce\xef\xc6\xb7", "", 0, "condition", ""});
        table.records().push_back({"PC", "CLOSE", "\xb9\xd8\xb1\xd5", "", 9, "action", ""});
        window_->commands()->table() = table;
    };
    // Giving the editor focus lets the key clicks reach it.
    QVERIFY(test::startWindow(window_, {.afterStartUp = setUp, .focusEditor = true}));
    QVERIFY(analysis());
}

// Destroying the window drops any unsaved tabs, so the next test starts from nothing.
void ScriptNavigationTest::cleanup() { window_.reset(); }

// The bytes are written unchanged, so GBK text reaches the disk as given. The method returns an
// empty string when the file cannot be opened, and it creates missing parent folders first.
QString ScriptNavigationTest::writeTree(const QString& relative, const std::string& bytes) {
    const QString path = root_ + QStringLiteral("/Mir200/Envir/") + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

void ScriptNavigationTest::load(const std::string& path) {
    // The file replaces the current tab's document. The method then waits until the analysis of
    // that file has finished.
    QVERIFY(documents()->loadFileIntoCurrent(path));
    waitIdle();
}

QStringList ScriptNavigationTest::rows(const char* name) const {
    QStringList out;
    auto* list = window_->findChild<QListWidget*>(QString::fromUtf8(name));
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void ScriptNavigationTest::f12GoesToTheLabelAndAltArrowsComeBack() {
    std::string text = "[@main]\r\n#ACT\r\nGOTO @far\r\n";
    for (int i = 0; i < 50; ++i) text += ";\r\n";
    text += "[@far]\r\n#SAY\r\nhi <back/@main>\r\n";
    load(writeTree(QStringLiteral("Market_Def/n-0.txt"), text).toStdString());
    // Column 7 of "GOTO @far" lies inside the label name.
    editor()->gotoPos(posOf(2, 7));
    key(Qt::Key_F12);
    QCOMPARE(caretLine(), 53);
    // Column 11 of "hi <back/@main>" lies inside @main.
    editor()->gotoPos(posOf(55, 11));  // the button's target
    key(Qt::Key_F12);
    QCOMPARE(caretLine(), 0);
    // Each of the two jumps recorded where it started. Going back returns to the later start
    // first, then the earlier one, and a third step has nothing left to return to.
    key(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(editor()->currentPos(), posOf(55, 11));
    key(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(editor()->currentPos(), posOf(2, 7));
    key(Qt::Key_Left, Qt::AltModifier);  // nothing further back
    QCOMPARE(editor()->currentPos(), posOf(2, 7));
    // Forward retraces the places left by going back.
    key(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(editor()->currentPos(), posOf(55, 11));
    key(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(caretLine(), 0);
    QCOMPARE(editor()->text(), toUtf8(text));  // no key typed anything
}

void ScriptNavigationTest::ctrlClickOnACallOpensTheCalledFileAtItsLabel() {
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), "[@first]\r\n;\r\n" + kCalled);
    load(caller.toStdString());
    const int before = documents()->count();
    const long pos = posOf(2, 10);  // inside "sub\B.TXT" (case differs from the disk)
    // The x and y are computed from the text position. Scintilla gives the top of the line as y,
    // so adding 2 pixels puts the click inside the line.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(editor()->send(Base::SCI_POINTXFROMPOSITION, 0, pos),
                             editor()->send(Base::SCI_POINTYFROMPOSITION, 0, pos) + 2));
    QCOMPARE(documents()->count(), before + 1);
    QVERIFY(
        QString::fromStdString(documents()->path(documents()->current())).endsWith("QuestDiary/Sub/b.txt"));
    QCOMPARE(caretLine(), 2);  // [@entry]
    // Opening a file for navigation must not mark it as changed.
    QVERIFY(!documents()->isModified(documents()->current()));
    key(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(QString::fromStdString(documents()->path(documents()->current())), caller);
    QCOMPARE(editor()->currentPos(), pos);
    // F12 on the call again switches to the open tab instead of opening a second one.
    key(Qt::Key_F12);
    QCOMPARE(documents()->count(), before + 1);
    QCOMPARE(caretLine(), 2);
}

void ScriptNavigationTest::f12OnALabelOfACalledFileOpensIt() {
    // The caller's GOTO names a label only the called file defines.
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), "[@first]\r\n;\r\n" + kCalled);
    load(caller.toStdString());
    // F12 below can only cross into b.txt once the analysis has read the tree and recorded which
    // file defines @entry.
    QTRY_VERIFY(!analysis()->definingFile(labelKey("@entry")).empty());  // the tree was read
    editor()->gotoPos(posOf(3, 8));
    key(Qt::Key_F12);
    QVERIFY(
        QString::fromStdString(documents()->path(documents()->current())).endsWith("QuestDiary/Sub/b.txt"));
    QCOMPARE(caretLine(), 2);
    key(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(QString::fromStdString(documents()->path(documents()->current())), caller);
    QCOMPARE(editor()->currentPos(), posOf(3, 8));
}

// The third Alt+Left shows that the failed jump left nothing in the history to step back to.
void ScriptNavigationTest::undefinedLabelMovesNothing() {
    load(writeTree(QStringLiteral("Market_Def/u-0.txt"), "[@main]\r\n#ACT\r\nGOTO @nowhere\r\n")
             .toStdString());
    editor()->gotoPos(posOf(2, 8));
    key(Qt::Key_F12);
    QCOMPARE(editor()->currentPos(), posOf(2, 8));
    key(Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(editor()->currentPos(), posOf(2, 8));
}

void ScriptNavigationTest::shiftF12ListsPlacesInTheFileAndItsCallers() {
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    // z-3.txt uses @entry but never calls b.txt, so its GOTO must not be listed.
    writeTree(QStringLiteral("Market_Def/z-3.txt"), "[@main]\r\n#ACT\r\nGOTO @entry\r\n");  // not joined
    const QString called = writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), kCalled);
    load(called.toStdString());
    // Column 3 of "[@entry]" lies inside the label.
    editor()->gotoPos(posOf(0, 3));
    key(Qt::Key_F12, Qt::ShiftModifier);
    // Rows show 1-based line numbers. Places in this file come first, then callers, named by their
    // path under Envir. The #CALL line also counts as a place.
    const QStringList expected = {
        QStringLiteral("本文件 1 行: [@entry]"),
        QStringLiteral("本文件 3 行: ") + QString::fromStdString(toUtf8(kTest)) +
            QStringLiteral(" <go/@entry>"),
        QStringLiteral("本文件 6 行: GOTO @entry"),
        QStringLiteral("Market_Def/a-3.txt 3 行: #CALL [sub\\B.TXT] @entry"),
        QStringLiteral("Market_Def/a-3.txt 4 行: GOTO @entry"),
    };
    QTRY_COMPARE(rows("引用列表"), expected);
    auto* list = window_->findChild<QListWidget*>(QStringLiteral("引用列表"));
    QVERIFY(list->isVisible());  // its page was brought forward
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    QCOMPARE(QString::fromStdString(documents()->path(documents()->current())), caller);
    QCOMPARE(editor()->currentPos(), posOf(3, 5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(QString::fromStdString(documents()->path(documents()->current())), called);
    QCOMPARE(editor()->currentPos(), posOf(2, 11));  // 测试 is two characters, six bytes
}

void ScriptNavigationTest::renameShowsTheChangesAndLeavesCallersModified() {
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    const QString called = writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), kCalled);
    load(called.toStdString());
    const int start = documents()->current();
    // Column 7 of "GOTO @entry" lies inside the label. The rename starts from a use, not from the
    // definition.
    editor()->gotoPos(posOf(5, 7));
    MessageBoxScript::pushText(QStringLiteral("begin"));  // the "@" is added
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* rename = window_->findChild<RenameController*>("rename");
    // The preview appears after the places have been gathered, so the test polls for it.
    QTRY_VERIFY(rename->preview() && rename->preview()->isVisible());
    auto* shown = rename->preview()->findChild<QListWidget*>();
    QStringList listed;
    for (int i = 0; i < shown->count(); ++i) listed << shown->item(i)->text();
    QCOMPARE(listed, QStringList({QStringLiteral("本文件 1 行: [@begin]"),
                                  QStringLiteral("本文件 3 行: ") + QString::fromStdString(toUtf8(kTest)) +
                                      QStringLiteral(" <go/@begin>"),
                                  QStringLiteral("本文件 6 行: GOTO @begin"),
                                  QStringLiteral("Market_Def/a-3.txt 3 行: #CALL [sub\\B.TXT] @begin"),
                                  QStringLiteral("Market_Def/a-3.txt 4 行: GOTO @begin")}));
    QCOMPARE(editor()->text(), toUtf8(kCalled));  // nothing changed before the answer
    // Accepting the preview applies the edits. The caller was not open, so it is opened in a tab
    // of its own, and that new tab holds the edit unsaved.
    rename->preview()->accept();

    QCOMPARE(documents()->current(), start);
    // The caller opened in a tab of its own; the highlighted tab is still the document shown.
    QCOMPARE(window_->control<QTabBar>("选择夹3")->currentIndex(), start);
    const std::string renamed =
        "[@begin]\r\n#SAY\r\n" + kTest + " <go/@begin>\r\n[@other]\r\n#ACT\r\nGOTO @begin\r\n";
    QCOMPARE(editor()->text(), toUtf8(renamed));
    QVERIFY(documents()->isModified(start));
    int callerDoc = 0;
    for (int i = 1; i <= documents()->count(); ++i)
        if (QString::fromStdString(documents()->path(i)) == caller) callerDoc = i;
    QVERIFY(callerDoc > 0);
    QVERIFY(documents()->isModified(callerDoc));
    // Nothing reached the disk.
    QCOMPARE(readFileOrEmpty(called.toStdString()), kCalled);
    QCOMPARE(readFileOrEmpty(caller.toStdString()), kCaller);
    // One undo takes the whole rename of the document back.
    editor()->undo();
    QCOMPARE(editor()->text(), toUtf8(kCalled));
    // The caller's tab holds the renamed calls.
    documents()->switchTo(callerDoc);
    QCOMPARE(editor()->text(),
             std::string("[@main]\r\n#ACT\r\n#CALL [sub\\B.TXT] @begin\r\nGOTO @begin\r\n"));
}

void ScriptNavigationTest::renameRefusesANameAlreadyUsed() {
    load(writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), kCalled).toStdString());
    editor()->gotoPos(posOf(0, 3));
    // The existing label is written [@other]. Refusing "@OTHER" shows that the check ignores case.
    MessageBoxScript::pushText(QStringLiteral("@OTHER"));
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(MessageBoxScript::shown().join("|").contains(QStringLiteral("标签 @OTHER 已经存在")));
    MessageBoxScript::pushText(QStringLiteral("a b"));
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(MessageBoxScript::shown().join("|").contains(QStringLiteral("不能含有空格")));
    // Neither refusal created a preview.
    QVERIFY(!window_->findChild<RenameController*>("rename")->preview());
    QCOMPARE(editor()->text(), toUtf8(kCalled));
}

void ScriptNavigationTest::renameReadsUnsavedTabsAndLeavesNoFalseProblems() {
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    const QString called = writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), kCalled);
    load(caller.toStdString());
    append("GOTO @entry\r\n");  // a use the disk does not have
    // The called file opens in a second tab and becomes the current document, so the rename below
    // starts on its [@entry].
    documents()->addFromPath(called.toStdString());
    waitIdle();
    editor()->gotoPos(posOf(0, 3));
    MessageBoxScript::pushText(QStringLiteral("@begin"));
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* rename = window_->findChild<RenameController*>("rename");
    QTRY_VERIFY(rename->preview() && rename->preview()->isVisible());
    auto* shown = rename->preview()->findChild<QListWidget*>();
    QStringList listed;
    for (int i = 0; i < shown->count(); ++i) listed << shown->item(i)->text();
    QVERIFY2(listed.contains(QStringLiteral("Market_Def/a-3.txt 5 行: GOTO @begin")),
             qPrintable(listed.join('|')));
    // There are six rows: three in the called file, plus the call, the GOTO and the appended GOTO
    // in the caller.
    QCOMPARE(listed.size(), 6);
    rename->preview()->accept();

    // Neither file is saved; the caller, checked against the called file's tab, finds every label.
    const int callerDoc = documentOf(caller);
    QVERIFY(callerDoc > 0);
    documents()->switchTo(callerDoc);
    QCOMPARE(editor()->text(), std::string("[@main]\r\n#ACT\r\n#CALL [sub\\B.TXT] @begin\r\nGOTO "
                                           "@begin\r\nGOTO @begin\r\n"));
    // On disk, b.txt still defines only @entry. Finding @begin defined in b.txt shows that the
    // unsaved tab is what the analysis consulted.
    QTRY_VERIFY(QString::fromStdString(analysis()->definingFile(labelKey("@begin"))).endsWith("b.txt"));
    waitIdle();
    QCOMPARE(labelProblems().join('|'), QString());
    QCOMPARE(readFileOrEmpty(called.toStdString()), kCalled);
}

void ScriptNavigationTest::labelOfAnUnsavedTabSatisfiesACaller() {
    const QString caller = writeTree(QStringLiteral("Market_Def/a-3.txt"), kCaller);
    const QString called = writeTree(QStringLiteral("QuestDiary/Sub/b.txt"), kCalled);
    load(caller.toStdString());
    documents()->addFromPath(called.toStdString());
    // addFromPath makes the new tab current, so this captures the called file's document number.
    const int calledDoc = documents()->current();
    waitIdle();
    append("[@added]\r\n#ACT\r\nCLOSE\r\n");
    documents()->switchTo(documentOf(caller));
    waitIdle();
    append("GOTO @added\r\n");
    // The label exists only in the other tab; the caller's block copy reaches it all the same.
    QTRY_VERIFY(!analysis()->definingFile(labelKey("@added")).empty());
    waitIdle();
    QCOMPARE(labelProblems().join('|'), QString());
    // Once that tab is closed unsaved, the label is gone again.
    MessageBoxScript::push(QMessageBox::No);  // not saved
    documents()->closeDocument(calledDoc);
    QTRY_COMPARE(labelProblems().join('|'), QStringLiteral("undefined-label@4"));
}

void ScriptNavigationTest::segmentListHoldsEveryLabelInOrderAsTheUserTypes() {
    std::string text = "[@main]\r\n#ACT\r\nGOTO @far\r\n";
    for (int i = 0; i < 300; ++i) text += ";\r\n";
    text += "[@far]\r\n[@" + kTest + "]\r\n";
    load(writeTree(QStringLiteral("Market_Def/s-0.txt"), text).toStdString());
    auto* list = window_->control<QListWidget>("列表框1");
    auto texts = [list] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    };
    // Labels far below the view are there at once.
    const QString cn = QString::fromStdString(toUtf8(kTest));
    QTRY_COMPARE(texts(), QStringList({"[@main]", "[@far]", "[@" + cn + "]"}));
    // A label typed in the middle takes its place in document order.
    editor()->gotoPos(posOf(3));
    QTest::keyClicks(editor(), "[@mid]");
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_COMPARE(texts(), QStringList({"[@main]", "[@mid]", "[@far]", "[@" + cn + "]"}));
    // Picking the last one goes to its line, moved by the typing.
    list->setCurrentRow(3);
    QCOMPARE(caretLine(), 305);
}

void ScriptNavigationTest::segmentsFoldUnderTheirLabels() {
    load(writeTree(QStringLiteral("Market_Def/f-0.txt"),
                   ";top\r\n[@main]\r\n#ACT\r\nCLOSE\r\n[@next]\r\n#SAY\r\nhi\r\n")
             .toStdString());
    auto level = [this](int line) { return editor()->send(Base::SCI_GETFOLDLEVEL, line); };
    // Only label lines (1 and 4) are fold headers. The comment before the first label and the
    // lines of a segment body are not.
    QVERIFY(level(1) & Base::SC_FOLDLEVELHEADERFLAG);
    QVERIFY(level(4) & Base::SC_FOLDLEVELHEADERFLAG);
    QVERIFY(!(level(0) & Base::SC_FOLDLEVELHEADERFLAG));
    QVERIFY(!(level(2) & Base::SC_FOLDLEVELHEADERFLAG));
    editor()->send(Base::SCI_TOGGLEFOLD, 1);
    QVERIFY(!editor()->send(Base::SCI_GETLINEVISIBLE, 2));
    QVERIFY(!editor()->send(Base::SCI_GETLINEVISIBLE, 3));
    QVERIFY(editor()->send(Base::SCI_GETLINEVISIBLE, 4));
    // Going to a line, or finding text, inside the folded segment unfolds it.
    auto* findBox = window_->control<QLineEdit>("编辑框2");
    auto* findButton = window_->control<QPushButton>("按钮2");
    for (const char* asked : {"4", "close"}) {
        editor()->gotoPos(0);
        findBox->setText(QString::fromUtf8(asked));
        findButton->click();
        QVERIFY2(editor()->send(Base::SCI_GETLINEVISIBLE, 3), asked);
        QVERIFY(MessageBoxScript::shown().isEmpty());
        // The segment is folded again so that each round starts from a folded segment.
        editor()->send(Base::SCI_TOGGLEFOLD, 1);
        QVERIFY(!editor()->send(Base::SCI_GETLINEVISIBLE, 3));
    }
    MessageBoxScript::pushText(QStringLiteral("3"));
    window_->goToLine();
    QVERIFY(editor()->send(Base::SCI_GETLINEVISIBLE, 2));
    QCOMPARE(caretLine(), 2);
    // A label typed in the middle becomes a header of its own.
    editor()->gotoPos(posOf(3));
    QTest::keyClicks(editor(), "[@new]");
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(level(3) & Base::SC_FOLDLEVELHEADERFLAG);
    QVERIFY(!(level(4) & Base::SC_FOLDLEVELHEADERFLAG));  // the line split off it is a body line
    editor()->send(Base::SCI_TOGGLEFOLD, 3);
    QVERIFY(!editor()->send(Base::SCI_GETLINEVISIBLE, 4));
    QVERIFY(editor()->send(Base::SCI_GETLINEVISIBLE, 5));
}

void ScriptNavigationTest::f12OnAnNpcListLineOpensItsScript() {
    const QString script = writeTree(QStringLiteral("Market_Def/Shop-3.txt"), "[@main]\r\n");
    // The second line names shop on map 3, and the test expects F12 there to open
    // Market_Def/Shop-3.txt.
    load(writeTree(QStringLiteral("MerChant.txt"), ";name map x y\r\nshop 3 100 200 \xc9\xcc\xc8\xcb 0 0\r\n")
             .toStdString());
    editor()->gotoPos(posOf(0, 3));
    key(Qt::Key_F12);  // a comment names no script
    QCOMPARE(documents()->count(), 1);
    editor()->gotoPos(posOf(1, 2));
    key(Qt::Key_F12);
    QCOMPARE(documents()->count(), 2);
    QVERIFY(sameFile(documents()->path(documents()->current()), script.toStdString()));
    key(Qt::Key_Left, Qt::AltModifier);
    // Going back returns to the list, which is still document 1.
    QCOMPARE(documents()->current(), 1);
}

void ScriptNavigationTest::popupFollowsTheSection() {
    auto* popup = window_->control<QListWidget>("列表框");
    load(writeTree(QStringLiteral("Market_Def/p-0.txt"), "[@main]\r\n#IF\r\n\r\n#ACT\r\n\r\n#SAY\r\n\r\n")
             .toStdString());
    // Returns an empty string while the popup has no rows.
    auto firstItem = [popup] { return popup->count() ? popup->item(0)->text() : QString(); };
    // "P" matches every command by its initials; the closing action is the most used.
    editor()->gotoPos(posOf(2));
    QTest::keyClicks(editor(), "p");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(firstItem(), QStringLiteral("0:等级"));  // a condition first in #IF
    // The popup is hidden so that the next check sees it reopen rather than stay open.
    popup->hide();
    editor()->gotoPos(posOf(4));
    QTest::keyClicks(editor(), "p");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(firstItem(), QStringLiteral("0:关闭"));
    popup->hide();
    // In #SAY text it stays shut; "#" at the line start still offers the headers.
    editor()->gotoPos(posOf(6));
    QTest::keyClicks(editor(), "p");
    QVERIFY(!popup->isVisible());
    editor()->gotoPos(posOf(6));
    editor()->send(Base::SCI_HOME);
    QTest::keyClicks(editor(), "#");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(firstItem(), QStringLiteral("0:#IF"));
}

// The moc output is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ScriptNavigationTest)
#include "script_navigation_test.moc"
