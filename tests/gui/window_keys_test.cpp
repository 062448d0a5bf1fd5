// What users reach for in the main window: the Ctrl shortcuts (and the keys they must leave to
// the editing features), the status line, the caption and tab titles across switch, close, save
// and save-as, the segment list of each document, and Enter keeping a document's line ends.
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "common/file_io.h"
#include "common/qt/message_box.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/file_dialog.h"
#include "editing/qt/editor_control.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

// Each test starts an active main window with the editor focused. File dialogs and message boxes
// answer from the scripted queues, so saving and asking never block.
class WindowKeysTest : public QObject {
    Q_OBJECT

private:
    // home_ holds the program's settings and data, and files_ holds the documents the tests open
    // and save, so the two never mix.
    QTemporaryDir home_;
    QTemporaryDir files_;
    std::unique_ptr<MainWindow> window_;

    DocumentController& docs() { return *window_->documents(); }
    EditorControl& editor() { return *window_->editor(); }
    DocumentTabBar& tabs() { return *window_->control<DocumentTabBar>("选择夹3"); }
    QString status(const char* part) { return window_->control<QLabel>(part)->text(); }
    // Returns the full path, which the caption tests compare with the window title.
    std::string write(const char* name, const std::string& bytes) {
        const std::string path = files_.filePath(QString::fromUtf8(name)).toStdString();
        writeFileAtomic(path, bytes);
        return path;
    }
    void press(const QKeySequence& keys) {
        // Keys go to whatever has the focus, as they would for a user, and fall back to the window
        // when nothing has it. Each shortcut's context then decides whether it fires.
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window_.get(), keys);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid() && files_.isValid());
        test::useTestHome(home_);
        // Save and save-as then take their path from FileDialogScript::push instead of showing a
        // dialog.
        FileDialogScript::enable();
    }

    void init() {
        MessageBoxScript::clear();
        // Shortcuts need an active window, so each test waits for activation and for the editor's
        // focus before pressing keys.
        QVERIFY(test::startWindow(window_, {.active = true, .focusEditor = true}));
        QTRY_VERIFY(editor().hasFocus());
    }

    void cleanup() { window_.reset(); }

    // The editing features own F1..F6, F9, Enter, the popup's keys and Alt+Q: no shortcut may.
    void shortcutsLeaveTheEditingKeysAlone() {
        QList<QKeySequence> taken;
        // Every QShortcut in the window is gathered, however deep it sits among the children. An
        // empty list fails the test, so the checks below cannot pass vacuously.
        for (const QShortcut* s : window_->findChildren<QShortcut*>()) taken << s->key();
        QVERIFY(!taken.isEmpty());
        // Alt+F3 is reserved, not plain F3. F3 alone is the one shortcut allowed without Ctrl, as
        // the loop below checks.
        const QList<QKeySequence> reserved{
            Qt::Key_F1,    Qt::Key_F2,    Qt::Key_F3 | Qt::ALT, Qt::Key_F4,
            Qt::Key_F5,    Qt::Key_F6,    Qt::Key_F9,           Qt::Key_Return,
            Qt::Key_Enter, Qt::Key_Space, Qt::Key_Up,           Qt::Key_Down,
            Qt::Key_Left,  Qt::Key_Right, Qt::Key_Equal,        Qt::Key_Minus,
            Qt::Key_0,     Qt::Key_9,     Qt::ALT | Qt::Key_Q,  Qt::Key_Escape,
        };
        for (const QKeySequence& key : reserved) QVERIFY2(!taken.contains(key), qPrintable(key.toString()));
        for (const QKeySequence& key : taken) {
            // Only the first key of each sequence is checked for Ctrl.
            const auto mods = key[0].keyboardModifiers();
            QVERIFY2((mods & Qt::ControlModifier) || key == QKeySequence(Qt::Key_F3),
                     qPrintable(key.toString()));
        }
    }

    void ctrlKeysReachTheirCommands() {
        // Ctrl+N opens a new document, Ctrl+Tab / Ctrl+Shift+Tab walk round the documents.
        press(QKeySequence(Qt::CTRL | Qt::Key_N));
        // Documents count from 1: the starting document is 1, and the new one is 2 and current.
        QTRY_COMPARE(docs().count(), 2);
        QCOMPARE(docs().current(), 2);
        press(QKeySequence(Qt::CTRL | Qt::Key_Tab));
        QTRY_COMPARE(docs().current(), 1);
        // Qt reports Shift+Tab as Backtab, so this sequence is what Ctrl+Shift+Tab arrives as.
        press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
        QTRY_COMPARE(docs().current(), 2);

        // Ctrl+F goes to the find box, Ctrl+H to the replace box on the tool page.
        press(QKeySequence(Qt::CTRL | Qt::Key_F));
        QTRY_VERIFY(window_->control<QLineEdit>("编辑框2")->hasFocus());
        press(QKeySequence(Qt::CTRL | Qt::Key_H));
        QTRY_VERIFY(window_->control<QLineEdit>("编辑框4")->hasFocus());
        // Ctrl+H also switches 选择夹2 to page 1, where 编辑框4 lives.
        QCOMPARE(window_->control<QTabWidget>("选择夹2")->currentIndex(), 1);

        // Ctrl+G asks for a line and puts the caret at its start.
        editor().setDocumentText("a\r\nb\r\nc\r\n");
        // The scripted answer "3" is a line number counting from one, so the caret lands on line
        // index 2, the "c" line.
        MessageBoxScript::pushText(QStringLiteral("3"));
        press(QKeySequence(Qt::CTRL | Qt::Key_G));
        QTRY_COMPARE(editor().lineFromPosition(editor().currentPos()), 2);

        // Ctrl+S saves through the dialog; Ctrl+W closes the saved document.
        QTest::keyClicks(&editor(), QStringLiteral("x"));
        // The dialog answer has no extension, yet the file is read back as saved.txt, so the save
        // must add .txt.
        FileDialogScript::push(files_.filePath(QStringLiteral("saved")).toStdString());
        press(QKeySequence(Qt::CTRL | Qt::Key_S));
        QTRY_VERIFY(!docs().isModified(2));
        QCOMPARE(readFileOrEmpty(files_.filePath(QStringLiteral("saved.txt")).toStdString()),
                 "a\r\nb\r\nxc\r\n");
        press(QKeySequence(Qt::CTRL | Qt::Key_W));
        QTRY_COMPARE(docs().count(), 1);
    }

    void captionAndTabsFollowTheCurrentDocument() {
        const std::string a = write("a.txt", "one\r\n");
        const std::string b = write("b.txt", "two\r\n");
        docs().addFromPath(a);
        docs().addFromPath(b);
        // Adding b makes it current, so the caption is its full path.
        QTRY_COMPARE(window_->windowTitle(), QString::fromStdString(b));
        // Tab indexes match document numbers: 1 is the starting document, 2 is a.txt and 3 is
        // b.txt.
        tabs().setCurrentIndex(2);
        QTRY_COMPARE(window_->windowTitle(), QString::fromStdString(a));
        tabs().setCurrentIndex(3);
        docs().closeDocument(3);  // the caption must not keep the closed path
        QTRY_COMPARE(window_->windowTitle(), QString::fromStdString(a));

        docs().newDocument();
        // This is checked without polling, so the caption must already have changed when
        // newDocument returns.
        QCOMPARE(window_->windowTitle(), QStringLiteral("新建文档.txt"));
        QTest::keyClicks(&editor(), QStringLiteral("new"));
        FileDialogScript::push(files_.filePath(QStringLiteral("c.txt")).toStdString());
        // save() on an unnamed document takes c.txt from the scripted dialog. After that the tab
        // shows the file name and the caption shows the full path.
        QVERIFY(docs().save());
        QCOMPARE(tabs().tabText(docs().current()), QStringLiteral("c.txt"));
        QCOMPARE(window_->windowTitle(), files_.filePath(QStringLiteral("c.txt")));

        FileDialogScript::push(files_.filePath(QStringLiteral("d.txt")).toStdString());
        // saveAs renames an already saved document, and both the tab and the caption must follow
        // the new name.
        docs().saveAs();
        QCOMPARE(tabs().tabText(docs().current()), QStringLiteral("d.txt"));
        QCOMPARE(window_->windowTitle(), files_.filePath(QStringLiteral("d.txt")));
    }

    void statusLineShowsTheCurrentDocument() {
        // Bytes with LF only make the line-end label read LF.
        const std::string lf = write("lf.txt", "first\nsecond\n");
        docs().addFromPath(lf);
        QTRY_COMPARE(status("状态_换行"), QStringLiteral("LF"));
        QCOMPARE(status("状态_编码"), QStringLiteral("读入 GBK / 保存 GBK"));
        QCOMPARE(status("状态_修改"), QStringLiteral("未修改"));
        QCOMPARE(status("状态_引擎"), QStringLiteral("blue"));
        editor().gotoPos(editor().positionFromLine(1) + 3);
        QTRY_COMPARE(status("状态_位置"), QStringLiteral("行 2, 列 4"));
        QTest::keyClicks(&editor(), QStringLiteral("z"));
        QTRY_COMPARE(status("状态_修改"), QStringLiteral("已修改"));

        // The three leading bytes are the UTF-8 byte order mark. The read encoding follows it
        // while the save encoding stays GBK.
        const std::string utf8 = write("u8.txt", "\xef\xbb\xbf"
                                                 "a\r\n");
        docs().addFromPath(utf8);
        QTRY_COMPARE(status("状态_编码"), QStringLiteral("读入 UTF-8 (BOM) / 保存 GBK"));
        QCOMPARE(status("状态_换行"), QStringLiteral("CR LF"));
    }

    // Enter writes the line end the document mostly uses; a new document uses CR LF.
    void enterKeepsTheDocumentsLineEnds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF script") << QByteArray("a\nb\nc\r\n") << QByteArray("\n");
        QTest::newRow("CR LF script") << QByteArray("a\r\nb\r\nc\n") << QByteArray("\r\n");
        QTest::newRow("CR script") << QByteArray("a\rb\rc\r") << QByteArray("\r");
        // A file without any line end falls back to CR LF, like a new document.
        QTest::newRow("one line") << QByteArray("abc") << QByteArray("\r\n");
    }

    void enterKeepsTheDocumentsLineEnds() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, lineEnd);
        docs().addFromPath(write("ends.txt", bytes.toStdString()));
        editor().setFocus();
        const long end = editor().lineEndPosition(0);
        editor().gotoPos(end);
        QTest::keyClick(&editor(), Qt::Key_Return);
        const std::string text = editor().text();
        QCOMPARE(QByteArray::fromStdString(
                     text.substr(static_cast<size_t>(end), static_cast<size_t>(lineEnd.size()))),
                 lineEnd);

        // A new document in the same window must still use CR LF, whatever the previous document
        // used.
        docs().newDocument();
        QTest::keyClicks(&editor(), QStringLiteral("x"));
        QTest::keyClick(&editor(), Qt::Key_Return);
        QCOMPARE(QByteArray::fromStdString(editor().text()), QByteArray("x\r\n"));
    }

    // Each document has its own segment list: labels of another or a closed document never show.
    void segmentListBelongsToItsDocument() {
        // The widget is found once, and the same list then has to show only the labels of
        // whichever document is current.
        auto* list = window_->control<QListWidget>("列表框1");
        docs().addFromPath(write("one.txt", "[@main]\r\n#SAY\r\nhello\r\n"));
        QTRY_VERIFY(!list->findItems(QStringLiteral("[@main]"), Qt::MatchExactly).isEmpty());
        docs().addFromPath(write("two.txt", "[@other]\r\n#SAY\r\nbye\r\n"));
        QTRY_VERIFY(!list->findItems(QStringLiteral("[@other]"), Qt::MatchExactly).isEmpty());
        QVERIFY(list->findItems(QStringLiteral("[@main]"), Qt::MatchExactly).isEmpty());
        // Index 2 is one.txt and index 3 is two.txt, after the starting document at 1.
        tabs().setCurrentIndex(2);
        QTRY_VERIFY(!list->findItems(QStringLiteral("[@main]"), Qt::MatchExactly).isEmpty());
        QVERIFY(list->findItems(QStringLiteral("[@other]"), Qt::MatchExactly).isEmpty());
        tabs().setCurrentIndex(3);
        // Closing document 3 makes 2 current, and none of two.txt's labels may linger.
        docs().closeDocument(3);
        QTRY_COMPARE(docs().current(), 2);
        QVERIFY(list->findItems(QStringLiteral("[@other]"), Qt::MatchExactly).isEmpty());
    }
};

QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
