// The main window as a user drives it: its controls, documents and tabs, saving and closing,
// and a second process handing over a file.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/qt/app_context.h"
#include "app/qt/chinese_ui.h"
#include "app/qt/main_window.h"
#include "app/qt/single_instance.h"
#include "app/qt/startup.h"
#include "common/file_io.h"
#include "common/qt/message_box.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/file_dialog.h"
#include "editing/qt/editor_control.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}
}  // namespace

// Qt Test runs each private slot as one case. init() starts a fresh MainWindow before every case
// and cleanup() drops it after. initTestCase() runs once, before all of them.
class ShellTest : public QObject {
    Q_OBJECT

private:
    // Folder handed to the program as MIRSCRIPT_HOME, so settings written during the run, such as
    // jbpz.ini, land here and not in the user's home.
    QTemporaryDir home_;
    // Folder for every file the cases write, open and save. It lives as long as the test object.
    QTemporaryDir files_;
    // Owned here so init() can rebuild it, and so cases can reset it and start a window themselves
    // through startUp.
    std::unique_ptr<MainWindow> window_;

    // These accessors dereference without a check. They are only valid while window_ holds a
    // window, which is true between init() and cleanup() unless a case resets it.
    DocumentController& docs() { return *window_->documents(); }
    EditorControl& editor() { return *window_->editor(); }
    // The document tab bar is found by its form name. As the cases show, tab 0 is the browser page
    // and tab i is document i, counting from 1.
    DocumentTabBar& tabs() { return *window_->control<DocumentTabBar>("选择夹3"); }
    // Only builds the path inside files_, reading name as UTF-8; nothing is created on disk.
    std::string file(const char* name) { return files_.filePath(QString::fromUtf8(name)).toStdString(); }
    // Writes the bytes with writeFileAtomic and returns the path, so a case can write a file and
    // use its path in one expression.
    std::string write(const char* name, const std::string& bytes) {
        const std::string path = file(name);
        writeFileAtomic(path, bytes);
        return path;
    }
    // Sends real key clicks, so text goes in at the cursor and marks the document modified, unlike
    // setDocumentText.
    void type(const QString& text) { QTest::keyClicks(&editor(), text); }
    // Documents 1..n, document i holding "doc<i>", the last one current.
    void makeDocuments(int n) {
        // The window already holds document 1, so only its text is set. The loop adds 2..n,
        // leaving the last one current: n = 4 gives four documents with document 4 shown.
        editor().setDocumentText("doc1");
        for (int i = 2; i <= n; ++i) {
            docs().newDocument();
            editor().setDocumentText("doc" + std::to_string(i));
        }
    }
    // Collects every document's text in order 1..count(). The current one is read from the editor
    // and the others from documents().at(i), so closing or moving documents can be checked by
    // content.
    QStringList documentTexts() {
        QStringList texts;
        const int current = docs().current();
        for (int i = 1; i <= docs().count(); ++i)
            texts << QString::fromStdString(i == current ? editor().text() : docs().documents().at(i).text);
        return texts;
    }

private slots:
    // Runs once. MIRSCRIPT_HOME is set before initBaseFolder is called, so that call can see it.
    // Scripted message boxes and file dialogs answer from queues instead of blocking. The
    // application must not quit when a window closes, because the close tests would otherwise end
    // the whole run.
    void initTestCase() {
        QVERIFY(home_.isValid() && files_.isValid());
        qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
        initBaseFolder(std::string());
        MessageBoxScript::enable();
        FileDialogScript::enable();
        QApplication::setQuitOnLastWindowClosed(false);
        installChineseInterface(*qApp);
    }

    // Clears the message-box record and queue left by the previous case, then starts a fresh
    // window. The case fails at once if the window cannot start.
    void init() {
        MessageBoxScript::clear();
        QVERIFY(test::startWindow(window_));
    }

    // Drops the window first. It then drains any file-dialog answers a case pushed but never used,
    // such as yesWithACancelledSaveStopsTheOpen's open answer, so they cannot answer a dialog in
    // the next case.
    void cleanup() {
        window_.reset();
        while (FileDialogScript::enabled()) {
            std::optional<std::string> unused;
            if (!FileDialogScript::takeAnswer(unused)) break;
        }
    }

    // Checks strings from Qt's own contexts, QPlatformTheme and QsciScintilla. This shows that
    // installChineseInterface loaded translations for the libraries, not just for the program.
    void qtTextsAreChinese() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("是(&Y)"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QCoreApplication::translate("QsciScintilla", "&Undo"), QStringLiteral("撤销(&U)"));
    }

    // One row per control: its object name and the text it should show. The text is only compared
    // for buttons and combo boxes, so other rows carry an empty string.
    void controlsCarryTheirFormNamesAndTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("find box") << "编辑框2"
                                  << "";
        QTest::newRow("find button") << "按钮2"
                                     << "查找";
        QTest::newRow("preview check") << "选择框1"
                                       << "可视化";
        QTest::newRow("history") << "组合框"
                                 << "历史打开记录";
        QTest::newRow("progress") << "进度条1"
                                  << "";
        QTest::newRow("document tabs") << "选择夹3"
                                       << "";
        QTest::newRow("left panel") << "选择夹1"
                                    << "";
        QTest::newRow("command tree") << "树型框1"
                                      << "";
        QTest::newRow("segment list") << "列表框1"
                                      << "";
        QTest::newRow("segment search") << "编辑框3"
                                        << "";
        QTest::newRow("segment button") << "按钮3"
                                        << "查找";
        QTest::newRow("editor") << "代码编辑框"
                                << "";
        QTest::newRow("browser") << "分组框1"
                                 << "";
        QTest::newRow("bottom panel") << "选择夹2"
                                      << "";
        QTest::newRow("help box") << "编辑框1"
                                  << "";
        QTest::newRow("replace from") << "编辑框4"
                                      << "";
        QTest::newRow("replace to") << "编辑框5"
                                    << "";
        QTest::newRow("replace") << "按钮1"
                                 << "替换";
        QTest::newRow("input sorting") << "选择框3"
                                       << "是否开启输入排序";
        QTest::newRow("multi process") << "选择框2"
                                       << "是否允许多个主进程";
        QTest::newRow("line ends") << "按钮11"
                                   << "文件异常处理";
        QTest::newRow("engine group") << "分组框3"
                                      << "";
        QTest::newRow("notice") << "标签1"
                                << "";
    }

    // The lookup by objectName fails the row, naming the control, if no such widget exists.
    // QAbstractButton covers push, check and radio buttons, so one cast checks all their captions.
    void controlsCarryTheirFormNamesAndTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto* widget = window_->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) QCOMPARE(combo->currentText(), text);
    }

    // The toolbar must have exactly one action per ToolbarAction value, in enum order, each with
    // an icon. Asking for Count itself must yield null.
    void windowStartsAsItsFormSays() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("群:欢迎你!"));
        const QStringList texts{"新建", "打开",   "保存",   "另存为", "关闭", "撤销",
                                "重复", "到英文", "到中文", "整理",   "帮助"};
        QCOMPARE(texts.size(), static_cast<qsizetype>(ToolbarAction::Count));
        for (int i = 0; i < texts.size(); ++i) {
            QAction* action = window_->toolbarAction(static_cast<ToolbarAction>(i));
            QVERIFY(action);
            QCOMPARE(action->text(), texts[i]);
            QVERIFY(!action->icon().isNull());
        }
        QVERIFY(!window_->toolbarAction(ToolbarAction::Count));
        // Buttons in form order, with a separator before the conversions and before help.
        QStringList shown;
        // Only direct children of the toolbar are scanned. A tool button with a default action
        // adds its text, and a vertical line frame adds an empty string, so separators show as ""
        // at their places in the list.
        for (QWidget* child :
             window_->control<QToolBar>("工具条1")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* button = qobject_cast<QToolButton*>(child);
            auto* line = qobject_cast<QFrame*>(child);
            if (button && button->defaultAction()) shown << button->text();
            else if (line && line->frameShape() == QFrame::VLine) shown << QString();
        }
        QCOMPARE(shown, (QStringList{"新建", "打开", "保存", "另存为", "关闭", "撤销", "重复", "", "到英文",
                                     "到中文", "整理", "", "帮助"}));
        // At start there are two tabs: the browser page and the single new document, which is
        // selected.
        QCOMPARE(tabs().count(), 2);
        QCOMPARE(tabs().tabText(0), QStringLiteral("常用位置"));
        QCOMPARE(tabs().tabText(1), QStringLiteral("新建文档"));
        QCOMPARE(tabs().currentIndex(), 1);
        // These three controls start hidden; the browser group box only appears when tab 0 is
        // chosen, as later cases show.
        for (const char* hidden : {"列表框", "分组框1", "进度条1"})
            QVERIFY(!window_->control<QWidget>(hidden)->isVisible());
        // The third radio button is the checked default, and all three must sit inside the engine
        // group box so they act as one group.
        QVERIFY(window_->control<QRadioButton>("单选框3")->isChecked());
        for (const char* name : {"单选框1", "单选框2", "单选框3"})
            QVERIFY(window_->control<QGroupBox>("分组框3")->isAncestorOf(window_->control<QWidget>(name)));
        QVERIFY(window_->control<QWidget>("选择夹2")->isAncestorOf(window_->control<QLabel>("标签4")));
        // Timer intervals are in milliseconds; the second timer must not run at start.
        QCOMPARE(window_->control<QTimer>("时钟1")->interval(), 400);
        QVERIFY(!window_->control<QTimer>("时钟2")->isActive());
        QCOMPARE(window_->control<QTimer>("时钟3")->interval(), 50);
        QCOMPARE(docs().count(), 1);
        QVERIFY(!docs().isModified(1));
    }

    void helpNamesTheSupportGroupFromTheSettings() {
        // With an empty support number, the help text has nothing between its two halves. After
        // "12345" is stored, the same action shows it. The value is reset at the end because
        // settings persist in home_ for later cases.
        window_->toolbarAction(ToolbarAction::Help)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("欢迎加入QQ群:以获得更多技术支持"));
        QVERIFY(appContext().settings().setText(setting::kSupportNumber, "12345"));
        window_->toolbarAction(ToolbarAction::Help)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("欢迎加入QQ群:12345以获得更多技术支持"));
        QVERIFY(appContext().settings().setText(setting::kSupportNumber, ""));
    }

    void opensEachEncoding_data() {
        // Each row gives the raw bytes written to disk and the UTF-8 text the editor must then
        // hold. The rows cover GBK with no signature, UTF-8 with a signature, and UTF-16LE with a
        // signature.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");  // UTF-8
        QTest::newRow("gbk") << QByteArray("\xb2\xe2\xca\xd4\r\n[@main]") << QByteArray("测试\r\n[@main]");
        QTest::newRow("utf-8 with signature")
            << QByteArray("\xef\xbb\xbf\xe6\xb5\x8b\xe8\xaf\x95") << QByteArray("测试");
        // The signature tells the encoding and is not part of the text, as for UTF-8.
        QTest::newRow("utf-16le") << QByteArray("\xff\xfe\x4b\x6d\xd5\x8b", 6) << QByteArray("测试");
    }

    void opensEachEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const std::string path = write("脚本.txt", bytes.toStdString());
        // Typing first makes the document modified, so openInto must ask about saving. The
        // scripted No discards the edit and the file loads into document 1.
        type(QStringLiteral("x"));
        MessageBoxScript::push(QMessageBox::No);
        docs().openInto(path);
        QCOMPARE(MessageBoxScript::shown().value(0), QStringLiteral("文件已被修改是否保存!"));
        // After the load, the text is decoded, the title is the full path, the tab shows the file
        // name, and the document is unmodified. A load leaves no undo step. The dialog folder is
        // remembered as the file's folder with a trailing slash.
        QCOMPARE(QByteArray::fromStdString(editor().text()), text);
        QCOMPARE(window_->windowTitle(), QString::fromStdString(path));
        QCOMPARE(tabs().tabText(1), QStringLiteral("脚本.txt"));
        QVERIFY(!docs().isModified(1));
        QVERIFY(!editor().isUndoAvailable());
        QCOMPARE(appContext().settings().dialogFolder(), files_.path().toStdString() + "/");
    }

    void missingFileChangesNothing() {
        const std::string path = write("a.txt", "abc");
        docs().openInto(path);
        // Typing at the cursor, which sits at the start after a load, gives "xabc" and sets the
        // modified flag.
        type(QStringLiteral("x"));
        // The named file does not exist. The load only reports it, keeping the path, the modified
        // flag and the text "xabc".
        docs().loadFileIntoCurrent(file("missing.txt"));
        QCOMPARE(MessageBoxScript::shown().last(),
                 QString::fromStdString("文件:" + file("missing.txt") + ",不存在!"));
        QCOMPARE(docs().path(1), path);
        QVERIFY(docs().isModified(1));
        QCOMPARE(editor().text(), std::string("xabc"));
    }

    void editsMarkModifiedButLoadsDoNot() {
        // setDocumentText loads without marking the document modified, while insertTextAt counts
        // as an edit.
        editor().setDocumentText("abc");
        QVERIFY(!docs().isModified(1));
        editor().insertTextAt(0, "tree ");
        QVERIFY(docs().isModified(1));
        // Loading a file clears the flag again, and typing sets it.
        docs().loadFileIntoCurrent(write("b.txt", "b"));
        QVERIFY(!docs().isModified(1));
        type(QStringLiteral("z"));
        QVERIFY(docs().isModified(1));
        FileDialogScript::push(file("undo.txt"));
        // Saving through the dialog clears the flag. Undoing afterwards makes the text differ from
        // what was saved, so the flag returns.
        QVERIFY(docs().save());
        editor().undo();
        QVERIFY(docs().isModified(1));
    }

    void switchingBackRestoresTextSelectionAndScroll() {
        editor().setDocumentText(lines(300));
        editor().lineScroll(0, 120);
        editor().setSel(editor().positionFromLine(130), editor().positionFromLine(130) + 4);
        const int top = editor().firstVisibleLine();
        QVERIFY(top > 0);
        // The new document becomes number 2, empty, with the new-document caption. Its typed text
        // later proves each document keeps its own content.
        docs().newDocument();
        QCOMPARE(docs().current(), 2);
        QCOMPARE(editor().length(), 0L);
        QCOMPARE(window_->windowTitle(), QStringLiteral("新建文档.txt"));
        type(QStringLiteral("second"));
        tabs().setCurrentIndex(1);
        QCOMPARE(docs().current(), 1);
        QCOMPARE(editor().text(), lines(300));
        QCOMPARE(editor().selectionStart(), editor().positionFromLine(130));
        QCOMPARE(editor().selectionEnd(), editor().positionFromLine(130) + 4);
        QCOMPARE(editor().firstVisibleLine(), top);
        // Tab 0 shows the browser page but leaves document 1 current. Tab 2 hides the browser
        // again and brings back "second" with its modified flag, while document 1 stays
        // unmodified.
        tabs().setCurrentIndex(0);
        QVERIFY(window_->control<QGroupBox>("分组框1")->isVisible());
        QCOMPARE(docs().current(), 1);
        tabs().setCurrentIndex(2);
        QVERIFY(!window_->control<QGroupBox>("分组框1")->isVisible());
        QCOMPARE(editor().text(), std::string("second"));
        QVERIFY(docs().isModified(2));
        QVERIFY(!docs().isModified(1));
    }

    void toolbarCloseClosesTheSelectedDocument() {
        // Closing the document on tab 3 leaves three documents. The one before it, document 2,
        // becomes current, and doc4 moves up to number 3.
        makeDocuments(4);
        tabs().setCurrentIndex(3);
        window_->toolbarAction(ToolbarAction::Close)->trigger();
        QCOMPARE(docs().count(), 3);
        QCOMPARE(docs().current(), 2);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(documentTexts(), QStringList({"doc1", "doc2", "doc4"}));
        tabs().setCurrentIndex(1);
        // Close on document 1 does nothing: the count stays 3.
        window_->toolbarAction(ToolbarAction::Close)->trigger();  // document 1 never closes
        QCOMPARE(docs().count(), 3);
    }

    void rightClickClosesTheTabUnderTheMouse() {
        // Document 5 is current, yet the right-button release on tab 3 closes document 3. Document
        // 2 then becomes current and the later ones move down.
        makeDocuments(5);
        QCOMPARE(tabs().currentIndex(), 5);
        QTest::mouseRelease(&tabs(), Qt::RightButton, {}, tabs().tabRect(3).center());
        QCOMPARE(docs().count(), 4);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(documentTexts(), QStringList({"doc1", "doc2", "doc4", "doc5"}));
        // Right-clicking document 1's tab or the browser tab closes nothing.
        for (int tab : {1, 0}) {
            QTest::mouseRelease(&tabs(), Qt::RightButton, {}, tabs().tabRect(tab).center());
            QCOMPARE(docs().count(), 4);
        }
    }

    void closingAModifiedDocumentAsks_data() {
        // Columns: the answer to the save question, whether the save dialog then gives a path, and
        // whether the document ends up closed. Cancel at the question, or Yes followed by a
        // cancelled dialog, keeps the document.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dialogConfirms");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no") << int(QMessageBox::No) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("yes then save") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("yes then dialog cancelled") << int(QMessageBox::Yes) << false << false;
    }

    void closingAModifiedDocumentAsks() {
        QFETCH(int, answer);
        QFETCH(bool, dialogConfirms);
        QFETCH(bool, closed);
        docs().newDocument();
        type(QStringLiteral("text"));
        MessageBoxScript::push(static_cast<QMessageBox::StandardButton>(answer));
        // The dialog answer is only taken after Yes. For No and Cancel it stays queued and
        // cleanup() drains it.
        FileDialogScript::push(dialogConfirms ? std::optional<std::string>(file("closing")) : std::nullopt);
        window_->toolbarAction(ToolbarAction::Close)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("文件已被修改是否保存!"));
        QCOMPARE(docs().count(), closed ? 1 : 2);
        // The dialog gave "closing", and the file is found as "closing.txt": the extension is
        // added on save.
        if (dialogConfirms) QCOMPARE(readFileOrEmpty(file("closing.txt")), std::string("text"));
    }

    void savingANewDocumentAddsTxtAndSaveAsDoesNot() {
        // The text goes into document 1, which has no path yet, so save() opens the save dialog
        // with its title and no initial name.
        editor().replaceSelection("测试");
        FileDialogScript::push(file("out.log"));
        QVERIFY(docs().save());
        QCOMPARE(FileDialogScript::lastTitle(), QStringLiteral("输入或选择保存的路径!"));
        QCOMPARE(FileDialogScript::lastInitialName(), std::string());
        // The dialog gave "out.log", yet the file is "out.log.txt": saving a new document adds
        // .txt even after another extension. The content is written in GBK, and the document takes
        // that path and becomes unmodified.
        QCOMPARE(readFileOrEmpty(file("out.log.txt")), std::string("\xb2\xe2\xca\xd4"));
        QCOMPARE(docs().path(1), file("out.log.txt"));
        QVERIFY(!docs().isModified(1));
        QCOMPARE(window_->windowTitle(), QString::fromStdString(file("out.log.txt")));  // the caption follows
        FileDialogScript::push(file("copy.log"));
        // Save As uses the name exactly as given and moves the document's path to it.
        docs().saveAs();
        QCOMPARE(readFileOrEmpty(file("copy.log")), std::string("\xb2\xe2\xca\xd4"));
        QCOMPARE(docs().path(1), file("copy.log"));
    }

    void aFailedSaveIsReportedAndKeepsTheDocumentModified() {
        type(QStringLiteral("keep me"));
        // The folder does not exist, so the write fails. save() returns false, the document stays
        // modified with no path, and the message names the path.
        FileDialogScript::push(file("no-such-folder/x.txt"));
        QVERIFY(!docs().save());
        QVERIFY(docs().isModified(1));
        QVERIFY(docs().path(1).empty());
        QVERIFY(
            MessageBoxScript::shown().last().contains(QString::fromStdString(file("no-such-folder/x.txt"))));
        // The close sequence stops too: the window stays open.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("no-such-folder/x.txt"));
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
    }

    void charactersGbkCannotHoldAreAskedAbout() {
        // The text holds one character GBK can encode and one it cannot, so saving asks whether to
        // go on.
        editor().replaceSelection("a\u00e9\u0e01b");  // Thai has no form in GBK
        const std::string path = file("thai.txt");
        // No at that question makes save() return false before anything is written: no file
        // appears and the flag stays.
        MessageBoxScript::push(QMessageBox::No);
        FileDialogScript::push(path);
        QVERIFY(!docs().save());
        QVERIFY(!fileExists(path));
        QVERIFY(docs().isModified(1));
        // Yes writes anyway, and the expected bytes show the unencodable character stored as '?'
        // between the others.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(path);
        QVERIFY(docs().save());
        QCOMPARE(readFileOrEmpty(path), std::string("a\xa8\xa6?b"));
    }

    void noThenACancelledOpenDialogKeepsTheEdits() {
        const std::string path = write("kept.txt", "on disk");
        // The cursor is moved to the end so the typed text is appended, giving "on disk edited".
        docs().loadFileIntoCurrent(path);
        editor().gotoPos(editor().length());
        type(QStringLiteral(" edited"));
        MessageBoxScript::push(QMessageBox::No);
        FileDialogScript::push(std::nullopt);
        // Open first asks about the edits. No skips saving, then the cancelled open dialog leaves
        // the text and the modified flag as they were. The last dialog title shows it was the open
        // dialog that appeared.
        window_->toolbarAction(ToolbarAction::Open)->trigger();
        QCOMPARE(FileDialogScript::lastTitle(), QStringLiteral("选择要打开的文件!"));
        QCOMPARE(editor().text(), std::string("on disk edited"));
        QVERIFY(docs().isModified(docs().current()));
    }

    void keysOnTheBrowserPageNeverReachTheDocument() {
        editor().setDocumentText("doc");
        editor().setFocus();
        // Switching to the browser page while the editor keeps focus. Typed keys, Backspace and
        // Ctrl+V are then all sent to the editor widget directly.
        tabs().setCurrentIndex(0);
        QVERIFY(window_->control<QWidget>("分组框1")->isVisible());
        QTest::keyClicks(&editor(), QStringLiteral("typed"));
        QTest::keyClick(&editor(), Qt::Key_Backspace);
        QTest::keyClick(&editor(), Qt::Key_V, Qt::ControlModifier);
        // None of those keys changed the text or set the modified flag.
        QCOMPARE(editor().text(), std::string("doc"));
        QVERIFY(!docs().isModified(docs().current()));
        // Back on the document's tab, typing works again. Only the length, 4, is compared, not
        // where the "!" went.
        tabs().setCurrentIndex(1);
        type(QStringLiteral("!"));
        QCOMPARE(editor().text().size(), std::string("doc!").size());
    }

    void yesWithACancelledSaveStopsTheOpen() {
        type(QStringLiteral("unsaved"));
        // Yes to the save question, then a cancelled save dialog, must stop the open. The second
        // queued answer would only be taken by an open dialog.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(std::nullopt);                 // the save dialog
        FileDialogScript::push(write("other.txt", "other"));  // an open dialog would take this
        window_->toolbarAction(ToolbarAction::Open)->trigger();
        QCOMPARE(editor().text(), std::string("unsaved"));
        // The last dialog title is the save dialog's, showing the open dialog never appeared.
        // cleanup() drains the unused answer.
        QCOMPARE(FileDialogScript::lastTitle(), QStringLiteral("输入或选择保存的路径!"));
    }

    void closeSequenceAsksAboutEveryModifiedDocument() {
        type(QStringLiteral("one"));
        docs().newDocument();
        type(QStringLiteral("two"));
        // Close asks about each modified document in turn. No for the first and Cancel for the
        // second stops the close.
        MessageBoxScript::push(QMessageBox::No);
        MessageBoxScript::push(QMessageBox::Cancel);
        QVERIFY(!window_->close());
        // Both questions in the close sequence carry a leading "\r\n " that the single-document
        // question lacks.
        QCOMPARE(MessageBoxScript::shown().mid(MessageBoxScript::shown().size() - 2),
                 QStringList({"\r\n 文件已被修改是否保存!", "\r\n 文件已被修改是否保存!"}));
        // Yes followed by a cancelled save dialog also stops the close.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(std::nullopt);
        QVERIFY(!window_->close());
        // Both documents saved: "first" gains .txt, while "second.txt" keeps its name, and only
        // then does close() return true.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("first"));
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("second.txt"));
        QVERIFY(window_->close());
        QCOMPARE(readFileOrEmpty(file("first.txt")), std::string("one"));
        QCOMPARE(readFileOrEmpty(file("second.txt")), std::string("two"));
    }

    void aSecondProcessHandsOverItsFile() {
        // The browser tab is selected first, so the case can check that a hand-over leaves the
        // browser page.
        const std::string path = write("handed.txt", "\xb2\xe2\xca\xd4");
        tabs().setCurrentIndex(0);
        QProcess second;
        // The second process gets an environment built from home_, so it looks for the same
        // running instance as this window. The file path is its only argument.
        const QProcessEnvironment env = test::secondProcessEnvironment(home_.path());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"), {QString::fromStdString(path)});
        QVERIFY(second.waitForStarted());
        // The handed-over file arrives through this process's event loop, so QTRY keeps processing
        // events for up to 20 s until a second document appears.
        QTRY_COMPARE_WITH_TIMEOUT(docs().count(), 2, 20000);
        // The second process may already have ended; otherwise it gets 20 s to end. Exit code 0
        // means it handed over and quit.
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        // The handed-over file becomes document 2, current and selected, decoded from GBK, with
        // its path as the title and the browser hidden.
        QCOMPARE(docs().current(), 2);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(tabs().tabText(2), QStringLiteral("handed.txt"));
        QCOMPARE(editor().text(), std::string("测试"));
        QCOMPARE(window_->windowTitle(), QString::fromStdString(path));
        QVERIFY(!window_->control<QGroupBox>("分组框1")->isVisible());
    }

    // Several files on a second process's command line (a desktop entry's %F): every one opens.
    void aSecondProcessHandsOverEveryFile() {
        // One name is relative and resolved against the second process's working folder, files_.
        // The other is absolute.
        const std::string a = write("first-of-two.txt", "aaa"), b = write("second-of-two.txt", "bbb");
        QProcess second;
        const QProcessEnvironment env = test::secondProcessEnvironment(home_.path());
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(files_.path());
        second.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"),
                     {QStringLiteral("first-of-two.txt"), QString::fromStdString(b)});
        QVERIFY(second.waitForStarted());
        // Both arrive in command-line order as documents 2 and 3, and the last one is current.
        QTRY_COMPARE_WITH_TIMEOUT(docs().count(), 3, 20000);
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(docs().path(2), a);  // a relative name arrives made absolute
        QCOMPARE(docs().path(3), b);
        QCOMPARE(editor().text(), std::string("bbb"));
    }

    // The program's own start with several files: the first takes the empty tab, the rest follow.
    void startUpOpensEveryFileNamed() {
        const std::string a = write("one.txt", "1"), b = write("two.txt", "2"), c = write("three.txt", "3");
        // The window from init() is replaced by one started through startUp with three paths.
        window_.reset();
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        // The first path loads into the empty document 1 and the others add documents 2 and 3. No
        // message is shown.
        QVERIFY(startUp(*window_, {a, b, c}));
        QCOMPARE(docs().count(), 3);
        QCOMPARE(docs().path(1), a);
        QCOMPARE(docs().path(2), b);
        QCOMPARE(docs().path(3), c);
        QCOMPARE(tabs().tabText(1), QStringLiteral("one.txt"));  // tab 0 is the browser page
        QVERIFY(MessageBoxScript::shown().isEmpty());
    }

    // A file named in GBK bytes (not valid UTF-8) given on the command line of a second process
    // reaches the running one with its bytes; saving writes that same file, no look-alike.
    void aGbkNamedFileIsHandedOverAndSavedBack() {
        const std::string name = "\xb2\xe2\xca\xd4.txt";  // 测试.txt in GBK
        // The path is built from raw bytes, not through QString, so the name keeps its GBK bytes
        // on disk.
        const std::string path = files_.path().toStdString() + "/" + name;
        // The temporary folder is emptied by file names read as UTF-8, which this name is not.
        struct RemovedAtEnd {
            std::string path;
            ~RemovedAtEnd() { std::remove(path.c_str()); }
        } removedAtEnd{path};
        writeFileAtomic(path, "old");
        // Hidden files are counted too, so a temporary or renamed file left by the save would
        // change the count.
        const auto filesBefore = QDir(files_.path()).entryList(QDir::Files | QDir::Hidden).size();
        QProcess second;
        const QProcessEnvironment env = test::secondProcessEnvironment(home_.path());
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(files_.path());
        // QProcess passes QStrings; the shell makes the raw name from octal escapes.
        second.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec \"$0\" \"$(printf '\\262\\342\\312\\324.txt')\""),
                      QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript")});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(docs().count(), 2, 20000);
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(editor().text(), std::string("old"));
        QCOMPARE(docs().path(2), path);
        type(QStringLiteral("new "));
        // The typed text went in at the start, giving "new old". It is written to the same raw
        // path, and the folder holds as many files as before.
        QVERIFY(docs().saveDocument(2));
        QCOMPARE(readFileOrEmpty(path), std::string("new old"));
        QCOMPARE(QDir(files_.path()).entryList(QDir::Files | QDir::Hidden).size(), filesBefore);
    }

    // Something that is not a plain file, named on the command line, handed over or opened, is
    // refused with a message and never read: a FIFO would block the program for ever.
    void fifosDevicesAndFoldersAreRefused() {
        const std::string fifo = file("pipe.txt");
        // mkfifo creates a named pipe; reading it with no writer would block.
        QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
        // Three paths that are not plain files: the FIFO, a character device and a folder.
        for (const std::string& path : {fifo, std::string("/dev/zero"), files_.path().toStdString()}) {
            MessageBoxScript::clear();
            // Both the start-up load and addFromPath refuse the path, giving two messages and no
            // new document. The first message names the path.
            docs().loadStartupFile(path);
            docs().addFromPath(path);
            QCOMPARE(docs().count(), 1);
            QCOMPARE(MessageBoxScript::shown().size(), 2);
            QVERIFY2(MessageBoxScript::shown().first().contains(QString::fromStdString(path)),
                     qPrintable(MessageBoxScript::shown().first()));
            // A direct load also refuses, returning false, and document 1 keeps no path.
            QVERIFY(!docs().loadFileIntoCurrent(path));
            QCOMPARE(docs().path(1), std::string());
        }
    }

    // A FIFO in place of jbpz.ini is not read (the start would wait for a writer for ever): the
    // window starts with the defaults and says why.
    void aFifoSettingsFileIsReportedNotRead() {
        // The window is dropped before the settings file is replaced, and a new one is started
        // afterwards.
        window_.reset();
        const std::string ini = home_.filePath(QStringLiteral("jbpz.ini")).toStdString();
        ::unlink(ini.c_str());  // the earlier tests' settings
        // A FIFO takes the place of the settings file in home_, which startUp would read.
        QCOMPARE(::mkfifo(ini.c_str(), 0644), 0);
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        const bool started = startUp(*window_, {});
        ::unlink(ini.c_str());
        QVERIFY(started);
        // startUp still succeeds, and the first message names the settings file.
        QVERIFY(!MessageBoxScript::shown().isEmpty());
        QVERIFY2(MessageBoxScript::shown().first().contains(QString::fromStdString(ini)),
                 qPrintable(MessageBoxScript::shown().first()));
    }

    // A save that overwrote a file in place and never finished: the next start offers the old
    // contents back; "yes" restores them, "no" keeps the file and forgets the copy.
    void anUnfinishedSaveIsOfferedBack_data() {
        // One row restores the old contents and the other keeps the file as found.
        QTest::addColumn<bool>("restore");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void anUnfinishedSaveIsOfferedBack() {
        QFETCH(bool, restore);
        QTemporaryDir records;
        // Unfinished-save records go to a fresh folder, so records from other cases cannot be
        // offered.
        setUnfinishedSaveFolder(records.path().toStdString());
        const std::string path = write("linked.txt", "old contents");
        // A second hard link to the same file; the later reads of path show that writing through
        // it changes what path holds.
        QVERIFY(::link(path.c_str(), file("second-name.txt").c_str()) == 0);
        // The forked child installs the hook and calls writeFileAtomic. When the in-place save
        // reaches the hook, the child exits with 0 in the middle of the save. Exit 1 means the
        // hook never ran, and the parent's check catches that.
        const pid_t child = ::fork();
        if (child == 0) {
            setInPlaceSaveHookForTests([](const std::string&) { ::_exit(0); });
            writeFileAtomic(path, "NEW");
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // What a half-done write leaves: the new bytes over the start of the old ones. (A file
        // wholly old or wholly new is not offered.)
        writeFileAtomic(file("second-name.txt"), "NEW contents");
        MessageBoxScript::clear();
        MessageBoxScript::push(restore ? QMessageBox::Yes : QMessageBox::No);
        // Exactly one question appears, naming path. Yes brings back "old contents" and No keeps
        // "NEW contents". Either way no record remains afterwards.
        offerUnfinishedSaves();
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY(MessageBoxScript::shown().first().contains(QString::fromStdString(path)));
        QCOMPARE(readFileOrEmpty(path), std::string(restore ? "old contents" : "NEW contents"));
        QVERIFY(findUnfinishedSaves().empty());
        // The record folder is reset, and both names are unlinked so files_ holds nothing extra.
        setUnfinishedSaveFolder({});
        ::unlink(file("second-name.txt").c_str());
        ::unlink(path.c_str());
    }

    // A socket file left behind by a crashed editor does not keep the next one from starting;
    // that one then receives hand-overs, and with "sfdg" = "2" a further start runs on its own.
    void staleSocketIsReplacedAndSfdgTwoStartsAnotherInstance() {
        QTemporaryDir home;
        // Computes the socket name an instance with a base folder in the fresh home would use. The
        // base folder is swapped only around socketName() and restored at once.
        const std::string ownHome = appContext().baseFolder;
        appContext().baseFolder = home.path().toStdString() + "/";
        const QString name = SingleInstance::socketName();
        appContext().baseFolder = ownHome;
        {
            // Binding a Unix socket creates its file. Closing without listen leaves a file nobody
            // answers on, as a crashed editor would.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = name.toLocal8Bit();
            // The zeroed address must keep room for the terminating zero after the copied path.
            QVERIFY(static_cast<size_t>(path.size()) < sizeof(address.sun_path));
            memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);  // the file stays, nobody listens
        }
        const QProcessEnvironment env = test::secondProcessEnvironment(home.path());
        // Starts the program with the fresh home's environment and reports whether it started.
        auto start = [&env](QProcess& process, const QStringList& arguments) {
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"), arguments);
            return process.waitForStarted();
        };
        // Returns true only if something accepts a connection on the name within 200 ms. The probe
        // is aborted so it holds no connection.
        auto listening = [&name] {
            QLocalSocket probe;
            probe.connectToServer(name);
            const bool ok = probe.waitForConnected(200);
            probe.abort();
            return ok;
        };
        QProcess first;
        // The first editor must start listening on the name despite the stale file and keep
        // running.
        QVERIFY(start(first, {}));
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
        QVERIFY(first.state() == QProcess::Running);

        QProcess second;
        // The second start with a file hands it to the first editor and ends with 0.
        QVERIFY(start(second, {QString::fromStdString(write("to-first.txt", "x"))}));
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);

        // The several-instances setting is stored in the fresh home's settings. The third start
        // then stays running for 3 s instead of handing over and ending, while the first keeps
        // running.
        QVERIFY(Settings::inFolder(home.path().toStdString()).setSeveralInstances(true));
        QProcess third;
        QVERIFY(start(third, {}));
        QVERIFY(!third.waitForFinished(3000));
        QVERIFY(first.state() == QProcess::Running);
        // Both editors are killed, so their socket file is left behind and removeServer deletes
        // it.
        third.kill();
        first.kill();
        third.waitForFinished();
        first.waitForFinished();
        QLocalServer::removeServer(name);  // the killed editor's socket file
    }

    // The first editor shows a question at its start (here: jbpz.ini is a FIFO) and nobody
    // answers it; a second start meanwhile hands its file over and ends instead of waiting.
    void aSecondStartHandsOverWhileTheFirstAsksAQuestion() {
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("jbpz.ini"));
        // The FIFO settings file makes the first editor show a question at its start, which nobody
        // answers.
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0644), 0);
        const QProcessEnvironment env = test::secondProcessEnvironment(home.path());
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"), {});
        QVERIFY(first.waitForStarted());
        const std::string ownHome = appContext().baseFolder;
        // Same swap as in the stale-socket case, to get the first editor's socket name.
        appContext().baseFolder = home.path().toStdString() + "/";
        const QString name = SingleInstance::socketName();
        appContext().baseFolder = ownHome;
        // Waits up to 20 s until the first editor accepts connections, even though its question is
        // still open.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&name] {
                QLocalSocket probe;
                probe.connectToServer(name);
                const bool ok = probe.waitForConnected(200);
                probe.abort();
                return ok;
            }(),
            20000);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"),
                     {QString::fromStdString(write("while-asking.txt", "x"))});
        QVERIFY(second.waitForStarted());
        // The second start must end within 20 s with exit code 0, having handed its file over,
        // while the first is still running.
        QVERIFY2(second.waitForFinished(20000), "the second start waited for the first one's question");
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.state() == QProcess::Running);
        first.kill();
        first.waitForFinished();
        QLocalServer::removeServer(name);
    }

    // Simultaneous starts with "sfdg" = 1: exactly one stays as the window, every other one hands
    // its file over and ends.
    void simultaneousStartsGiveOneWindow() {
        QTemporaryDir home;
        const QProcessEnvironment env = test::secondProcessEnvironment(home.path());
        // Five starts share one fresh home, each with its own file. Their output is forwarded so a
        // failure in any of them shows in the test log.
        constexpr int kStarts = 5;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(env);
            starts.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        }
        for (int i = 0; i < kStarts; ++i)
            starts[static_cast<size_t>(i)]->start(
                QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"),
                {QString::fromStdString(write(("race" + std::to_string(i) + ".txt").c_str(), "x"))});
        // Counts the starts that have not ended.
        auto running = [&starts] {
            int n = 0;
            for (auto& p : starts) n += p->state() != QProcess::NotRunning;
            return n;
        };
        // The ones that ended handed over (exit code 0); a second window would never end.
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 60000);
        for (auto& p : starts)
            if (p->state() == QProcess::NotRunning) QCOMPARE(p->exitCode(), 0);
        // Every process is killed and waited for, so none outlives the case.
        for (auto& p : starts) {
            p->kill();
            p->waitForFinished();
        }
    }
};

// Creates the QApplication and runs the slots in order. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
