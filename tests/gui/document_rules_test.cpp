// The documents of the real main window as a user meets them: one tab per file however it was
// reached, saves that tell what they wrote and leave the editor showing it, the first tab's
// Ctrl+W, the history of every file opened, the help box of the shown document, the browser's
// rows after a save, the preview above the window, messages in Chinese.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "common/file_io.h"
#include "common/qt/message_box.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "preview/qt/preview_controller.h"
#include "preview/qt/preview_window.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;
namespace fs = std::filesystem;

// Each test runs on a fresh main window built in init and dropped in cleanup. Files are written
// under a temporary server tree, and message boxes are answered from MessageBoxScript, whose
// shown() list the tests read back to check what was asked.
class DocumentRulesTest : public QObject {
    Q_OBJECT

private:
    // home_ is handed to useTestHome as the program's home. files_ holds the server tree whose
    // Envir folder envir_ names.
    QTemporaryDir home_;
    QTemporaryDir files_;
    fs::path envir_;
    std::unique_ptr<MainWindow> window_;

    DocumentController& docs() { return *window_->documents(); }
    EditorControl& editor() { return *window_->editor(); }
    // The tab bar of documents. The tests below use tab index n for the document that docs()
    // numbers n, so tab 1 holds document 1.
    QTabBar& tabs() { return *window_->control<QTabBar>("选择夹3"); }
    template <class T>
    T* control(const char* name) {
        return window_->control<T>(name);
    }
    // Writes bytes under envir_, creating any missing folders, and returns the full path. It
    // returns an empty string when the atomic write fails.
    std::string write(const std::string& relative, const std::string& bytes) {
        const fs::path path = envir_ / relative;
        fs::create_directories(path.parent_path());
        if (!writeFileAtomic(path.string(), bytes)) return {};
        return path.string();
    }
    // Lists the history combo's entries from index 1, leaving item 0 out of every comparison.
    QStringList historyItems() {
        QStringList items;
        auto* combo = control<QComboBox>("组合框");
        for (int i = 1; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid() && files_.isValid());
        test::useTestHome(home_);
        // Every file the tests write goes under this Envir folder inside files_. The browser test
        // climbs two levels up from it to reach the server folder.
        envir_ = fs::path(files_.path().toStdString()) / "server/Mir200/Envir";
    }

    void init() {
        // Answers queued by an earlier test must not reach this test's boxes.
        MessageBoxScript::clear();
        QVERIFY(test::startWindow(window_));
    }

    void cleanup() {
        // Whatever a test left unsaved is dropped with the window.
        for (int i = 0; i < 10; ++i) MessageBoxScript::push(QMessageBox::No);
        // Resetting the window closes every document. Each close that asks about unsaved changes
        // takes one of the queued No answers.
        window_.reset();
        MessageBoxScript::clear();
        // Restores the default URL opener, which helpWithoutAProgramForThePageSaysSo replaces.
        MainWindow::setUrlOpenerForTests({});
    }

    void aFileOpensOnceHoweverItIsReached() {
        const std::string file = write("Market_Def/once-0.txt", "[@main]\r\n");
        // Windows makes symbolic links only with a privilege a user (and wine) may lack: the way
        // through a link is then left out, loudly.
        std::error_code linkError;
        // The error_code overload lets a refused link report through linkError instead of
        // throwing, so the test goes on without that way.
        fs::create_directory_symlink(envir_ / "Market_Def", envir_ / "linked", linkError);
        if (linkError)
            qWarning("no symbolic link here (%s): the way through a link is not tried",
                     linkError.message().c_str());
        docs().addFromPath(file);
        // first is the number of the document holding file. Every way below must bring that
        // document back to the front.
        const int first = docs().current();
        // Two documents here: the one present at start plus the one opened for file.
        QCOMPARE(docs().count(), 2);
        // The unsaved edit tells the open tab apart from a fresh read of the disk in every check
        // below.
        editor().insertTextAt(0, ";edited\r\n");
        struct Way {
            const char* name;
            std::function<void()> open;
        };
        // Each way names the same file differently: a lower-case folder with '..' and an
        // upper-case name, the plain path opened into another document, and the history entry by
        // its bare name. A symbolic link is added when one could be made.
        std::vector<Way> ways = {
            {"hand-over by another spelling",
             [&] { docs().addFromPath((envir_ / "market_def/../Market_Def/ONCE-0.TXT").string()); }},
            {"open into another document", [&] { docs().openInto(file); }},
            {"history",
             [&] {
                 auto* combo = control<QComboBox>("组合框");
                 const int item = combo->findText(QStringLiteral("once-0.txt"));
                 // Item 0 is left out of the history list as historyItems reads it, so a real
                 // entry must lie above it.
                 QVERIFY(item > 0);
                 // Emitting activated runs the same handler that picking the entry in the list
                 // runs.
                 emit combo->activated(item);
             }},
        };
        if (!linkError)
            ways.push_back(
                {"through a link", [&] { docs().addFromPath((envir_ / "linked/once-0.txt").string()); }});
        for (const Way& way : ways) {
            // A new, empty document is made current first, so each way starts from a document
            // other than first.
            docs().newDocument();
            const int other = docs().current();
            way.open();
            QVERIFY2(docs().current() == first, way.name);
            QVERIFY2(tabs().currentIndex() == first, way.name);
            QVERIFY2(editor().text() == ";edited\r\n[@main]\r\n", way.name);  // the tab, not the disk
            // other was the new document's number. count() still equal to it shows that the way
            // added no further document.
            QVERIFY2(docs().count() == other, way.name);
            // No box may ask anything: reaching a file that is already open only brings its tab
            // forward.
            QVERIFY2(MessageBoxScript::shown().isEmpty(), way.name);
        }
    }

    void keepingTheDocumentsEncodingShowsOnTheStatusLine() {
        // The file begins with the three-byte UTF-8 byte order mark EF BB BF.
        const std::string file =
            write("Market_Def/utf8-0.txt", "\xef\xbb\xbf[@main]\r\n\xe4\xbd\xa0\xe5\xa5\xbd\r\n");
        docs().addFromPath(file);
        auto* encoding = control<QLabel>("状态_编码");
        // The label names the encoding the file was read in and, after the slash, the one saving
        // will use. Before any save, that second encoding is GBK.
        QCOMPARE(encoding->text(), QStringLiteral("读入 UTF-8 (BOM) / 保存 GBK"));
        editor().insertTextAt(0, ";x\r\n");
        MessageBoxScript::push(QMessageBox::No);  // keep UTF-8 (BOM)
        QVERIFY(docs().save());
        // Seven bytes: three for the mark and four for ';x\r\n'. This shows the mark is still at
        // the front after the save.
        QCOMPARE(readFileOrEmpty(file).substr(0, 7), std::string("\xef\xbb\xbf;x\r\n"));
        // After the save, the saving side of the label follows the kept encoding.
        QCOMPARE(encoding->text(), QStringLiteral("读入 UTF-8 (BOM) / 保存 UTF-8 (BOM)"));
    }

    void afterSavingWhatGbkCannotHoldTheEditorShowsTheFile() {
        const std::string file = write("Market_Def/gbk-0.txt", "[@main]\r\nend\r\n");
        docs().addFromPath(file);
        // Position 9 is just after '[@main]\r\n', so the emoji lands at the start of 'end'.
        editor().gotoPos(9);
        editor().insertTextAt(9, "\xf0\x9f\x98\x80 ");  // an emoji: no GBK form
        editor().gotoPos(editor().length());
        // Yes accepts writing the characters GBK lacks as '?'. Both the file and the editor must
        // then show that form.
        MessageBoxScript::push(QMessageBox::Yes);
        QVERIFY(docs().save());
        QCOMPARE(readFileOrEmpty(file), std::string("[@main]\r\n? end\r\n"));
        QCOMPARE(editor().text(), std::string("[@main]\r\n? end\r\n"));
        // The caret stays at the end even though the editor's text was replaced by the saved form.
        QCOMPARE(editor().currentPos(), editor().length());
        // Because the editor now shows exactly what the file holds, the document no longer counts
        // as modified.
        QVERIFY(!docs().isModified(docs().current()));
        // The next save has nothing to ask about.
        editor().insertTextAt(editor().length(), ";\r\n");
        // asked counts the boxes shown so far. The save below must add none, since the text now
        // holds only characters GBK can encode.
        const int asked = MessageBoxScript::shown().size();
        QVERIFY(docs().save());
        QCOMPARE(MessageBoxScript::shown().size(), asked);
        QCOMPARE(readFileOrEmpty(file), std::string("[@main]\r\n? end\r\n;\r\n"));
    }

    void ctrlWOnTheFirstTabClosesItsFile() {
        const std::string file = write("Market_Def/first-0.txt", "[@main]\r\n");
        // The file goes into the document already present, number 1, which is the first tab.
        QVERIFY(docs().loadFileIntoCurrent(file));
        docs().addFromPath(write("Market_Def/second-0.txt", "[@two]\r\n"));
        // Tab 1 is made current so that the Close action works on the first document.
        tabs().setCurrentIndex(1);
        editor().insertTextAt(0, ";x\r\n");
        QAction* close = window_->toolbarAction(ToolbarAction::Close);
        // Cancel at the unsaved-changes question must leave the document and its edit in place.
        MessageBoxScript::push(QMessageBox::Cancel);
        close->trigger();
        QCOMPARE(editor().text(), std::string(";x\r\n[@main]\r\n"));  // cancelled: kept
        // No drops the edit and closes the file.
        MessageBoxScript::push(QMessageBox::No);
        close->trigger();
        QCOMPARE(MessageBoxScript::shown(), QStringList({"文件已被修改是否保存!", "文件已被修改是否保存!"}));
        // Closing the first tab empties it instead of removing it. Its path is cleared, its text
        // is emptied, it takes the new-document title, and count() stays 2.
        QCOMPARE(docs().path(1), std::string());
        QCOMPARE(editor().text(), std::string());
        QCOMPARE(tabs().tabText(1), QStringLiteral("新建文档"));
        QCOMPARE(tabs().currentIndex(), 1);
        QCOMPARE(docs().count(), 2);
        // The dropped edit never reached the disk.
        QCOMPARE(readFileOrEmpty(file), std::string("[@main]\r\n"));
        // The file can be opened again, in one tab.
        docs().addFromPath(file);
        // Reopening the file adds a third document rather than reusing the emptied tab.
        QCOMPARE(docs().count(), 3);
    }

    void historyListsEveryFileOpenedTellingSameNamesApart() {
        // a and b share the name same.txt in different folders, while c's name appears only once.
        const std::string a = write("Market_Def/same.txt", "[@a]\r\n");
        const std::string b = write("QuestDiary/same.txt", "[@b]\r\n");
        const std::string c = write("QuestDiary/other.txt", "[@c]\r\n");
        QVERIFY(docs().loadFileIntoCurrent(a));  // an open
        docs().addFromPath(b);                   // a hand-over or a jump
        docs().addFromPath(c);
        // The two same.txt entries carry their folder so they can be told apart. other.txt is
        // listed by its name alone.
        const QStringList items = historyItems();
        QVERIFY(items.contains(QStringLiteral("Market_Def/same.txt")));
        QVERIFY(items.contains(QStringLiteral("QuestDiary/same.txt")));
        QVERIFY(items.contains(QStringLiteral("other.txt")));
    }

    void findIgnoresCaseUnlessUnticked() {
        editor().setText(QStringLiteral("[@main]\r\n#ACT\r\nGIVE 1\r\n"));
        auto* box = control<QLineEdit>("编辑框2");
        auto* ignoreCase = control<QCheckBox>("选择框4");
        // The ignore-case box starts ticked.
        QVERIFY(ignoreCase && ignoreCase->isChecked());
        box->setText(QStringLiteral("give"));
        control<QPushButton>("按钮2")->click();
        QCOMPARE(editor().selectionStart(), editor().positionFromLine(2));
        QVERIFY(MessageBoxScript::shown().isEmpty());
        ignoreCase->setChecked(false);
        // Going back to the start lets the second search cover the whole text again. With case now
        // counting, lower-case 'give' finds nothing.
        editor().gotoPos(0);
        control<QPushButton>("按钮2")->click();
        QCOMPARE(MessageBoxScript::shown(), QStringList{"未找到"});
    }

    void theHelpBoxFollowsTheShownDocument() {
        // addFromPath makes the new document current. Switching to tab 1 must then clear help text
        // set while the other document was shown.
        docs().addFromPath(write("Market_Def/help-0.txt", "[@main]\r\n"));
        auto* help = control<QPlainTextEdit>("编辑框1");
        help->setPlainText(QStringLiteral("GIVE 物品名称 数量"));
        tabs().setCurrentIndex(1);
        QCOMPARE(help->toPlainText(), QString());
    }

    void theBrowserListsTheNewSizeAfterASave() {
        const std::string file = write("Market_Def/size-0.txt", "[@main]\r\n");
        // The browser root is the server folder, two levels above Envir.
        control<QLineEdit>("编辑框6")->setText(
            QString::fromStdString(envir_.parent_path().parent_path().string()));
        QTest::mouseClick(control<QPushButton>("按钮12"), Qt::LeftButton);
        auto* list = control<QTreeWidget>("超级列表框1");
        auto sizeShown = [list] {
            const auto found = list->findItems(QStringLiteral("size-0.txt"), Qt::MatchExactly, 0);
            // Column 3 of the single matching row holds the size. No match, or more than one,
            // gives an empty string.
            return found.size() == 1 ? found.front()->text(3) : QString();
        };
        // '[@main]\r\n' is 9 bytes.
        QCOMPARE(sizeShown(), QStringLiteral("9"));
        docs().addFromPath(file);
        editor().insertTextAt(0, ";more\r\n");
        QVERIFY(docs().save());
        // Adding ';more\r\n' (7 bytes) gives 16. The list must show this right after the save,
        // with no new browse.
        QCOMPARE(sizeShown(), QStringLiteral("16"));
    }

    void thePreviewIsAToolWindowOfTheMainWindow() {
        auto* controller = window_->findChild<PreviewController*>(QStringLiteral("preview"));
        QVERIFY(controller);
        PreviewWindow* preview = controller->ensureWindow();
        // A Qt::Tool window with the main window as its parent stays above that window.
        QCOMPARE(preview->window()->windowType(), Qt::Tool);
        QCOMPARE(preview->parentWidget(), window_.get());
    }

    void messagesAreInChinese() {
        const std::string file = write("Market_Def/locked-0.txt", "[@main]\r\n");
        // Only read bits are left, so the save must fail and report it.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        docs().addFromPath(file);
        editor().insertTextAt(0, ";x\r\n");
        QVERIFY(!docs().save());
        const QString shown = MessageBoxScript::shown().value(0);
        // The report must be the Chinese message, with no English system text such as 'read-only'
        // mixed in.
        QVERIFY2(shown.contains(QStringLiteral("文件是只读的;未保存")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("read-only")), qPrintable(shown));
        // Write permission is given back to the owner, so the file can be removed with the
        // temporary directory.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }

    void helpWithoutAProgramForThePageSaysSo() {
        appContext().settings().setText(setting::kSupportPage, "https://example.org/mirscript");
        QString opened;
        // The opener records the URL and returns false, as happens when no program opens the page.
        MainWindow::setUrlOpenerForTests([&opened](const QUrl& url) {
            opened = url.toString();
            return false;
        });
        window_->toolbarAction(ToolbarAction::Help)->trigger();
        QCOMPARE(opened, QStringLiteral("https://example.org/mirscript"));
        // Two boxes are expected, and the second must carry the page address.
        QCOMPARE(MessageBoxScript::shown().size(), 2);
        QVERIFY(MessageBoxScript::shown().at(1).contains(QStringLiteral("https://example.org/mirscript")));
        // The setting is cleared so later tests do not inherit this page.
        appContext().settings().setText(setting::kSupportPage, "");
    }
};

QTEST_MAIN(DocumentRulesTest)
#include "document_rules_test.moc"
