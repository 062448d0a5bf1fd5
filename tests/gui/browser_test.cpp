// The file browser page, history combo, quick-open buttons and "打开文件" on the real main window,
// over a copy of a real server tree whose folder names have been given other letter cases.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "browser/qt/folder_picker.h"
#include "common/file_text.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/history_controller.h"
#include "documents/qt/referenced_file.h"
#include "editing/qt/editor_control.h"
#include "support/test_window.h"

namespace fs = std::filesystem;
using namespace ms;

namespace {

// Seconds since the epoch for a local wall-clock time. tm_isdst = -1 lets mktime decide daylight
// saving, so the listed times match the literal values.
int64_t localSeconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Creates the parent folders, writes the bytes, and then sets both the access time and the
// modification time to modified. The result of utime is not checked.
void writeFile(const fs::path& path, const std::string& bytes, int64_t modified) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    utimbuf t{static_cast<time_t>(modified), static_cast<time_t>(modified)};
    ::utime(path.c_str(), &t);
}

// Returns the whole file as raw bytes, or "" if it cannot be opened.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A single main window serves all slots, which Qt Test runs in declaration order. Settings,
// history and the root typed in carry over from one slot to the next.
class BrowserTest : public QObject {
    Q_OBJECT

private:
    // home_ is MIRSCRIPT_HOME and holds jbpz.ini; serverDir_ holds the copied server tree.
    QTemporaryDir home_;
    QTemporaryDir serverDir_;
    fs::path root_;    // the folder holding "mir200"
    fs::path market_;  // mir200/Envir/market_def
    std::unique_ptr<MainWindow> window_;

    template <class T>
    T* control(const char* name) {
        return window_->control<T>(name);
    }
    // The file list. Column 0 is the name, 1 the creation time, 2 the modification time and 3 the
    // size.
    QTreeWidget* list() { return control<QTreeWidget>("超级列表框1"); }
    QStringList column(int c) {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) out << list()->topLevelItem(i)->text(c);
        return out;
    }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // Returns -1 when no row is selected.
    int selectedRow() {
        const auto rows = list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    // Builds the window again. Later slots call it to act as a restart that reads jbpz.ini anew.
    void startWindow() { QVERIFY(test::startWindow(window_)); }
    // Each slot sets the root again because another slot may have changed it.
    void setRoot() { control<QLineEdit>("编辑框6")->setText(QString::fromStdString(root_.string())); }
    void writeIni(const std::string& text) {
        std::ofstream(fs::path(home_.path().toStdString()) / "jbpz.ini", std::ios::binary) << text;
    }

private slots:
    void initTestCase() {
        // The tests need the real fixture tree; without it the whole case is skipped.
        if (!fs::is_directory(fs::path(MIRSCRIPT_FIXTURES) / "MirServer")) QSKIP("real fixtures not present");
        QVERIFY(home_.isValid() && serverDir_.isValid());
        // The home folder is set before initBaseFolder and the window start, so the settings come
        // from the temporary jbpz.ini.
        qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
        initBaseFolder(home_.path().toStdString());
        // Message boxes become scripted: answers are pushed in advance and shown texts are
        // recorded.
        MessageBoxScript::enable();
        root_ = fs::path(serverDir_.path().toStdString()) / "服务端";
        fs::copy(fs::path(MIRSCRIPT_FIXTURES) / "MirServer", root_, fs::copy_options::recursive);
        // Letter cases as an archive from Windows may leave them; the buttons must still reach them.
        fs::rename(root_ / "Mir200", root_ / "mir200");
        fs::rename(root_ / "mir200/Envir/Market_Def", root_ / "mir200/Envir/market_def");
        fs::rename(root_ / "mir200/Envir/QuestDiary", root_ / "mir200/Envir/QUESTDIARY");
        fs::rename(root_ / "mir200/Envir/MapQuest_def", root_ / "mir200/Envir/mapquest_DEF");
        market_ = root_ / "mir200/Envir/market_def";
        // Known times and sizes: b and c share a modification time, a and c share a size (12 bytes).
        fs::remove(market_ / "QFunction-0.txt");
        // Sizes are a 12, b 15, c 12, d 19 and e 17 bytes; e holds GBK bytes. Modification order
        // is a, then b and c tied, then e, then d.
        writeFile(market_ / "a-npc.txt", "[@main]\r\nA\r\n", localSeconds(2023, 5, 7, 9, 5, 3));
        writeFile(market_ / "b-Npc.txt", "[@main]\r\nBBBB\r\n", localSeconds(2023, 5, 7, 9, 5, 0));
        writeFile(market_ / "c-商店.txt", "[@main]\r\nC\r\n", localSeconds(2023, 5, 7, 9, 5, 0));
        writeFile(market_ / "d-NPC.txt", "[@main]\r\nDDDDDDDD\r\n", localSeconds(2023, 5, 7, 0, 0, 0));
        writeFile(market_ / "e.TXT", "[@main]\r\n\xb2\xe2\xca\xd4\xb2\xe2\r\n",
                  localSeconds(2023, 5, 7, 9, 0, 0));
        // A non-.txt file and a .txt outside market_def, used to check what each listing leaves
        // out.
        writeFile(market_ / "notes.ini", "not a script", localSeconds(2023, 5, 7, 0, 0, 30));
        writeFile(root_ / "mir200/readme.txt", "top", localSeconds(2022, 1, 1, 0, 0, 30));
        writeFile(root_ / "mir200/Envir/QUESTDIARY/NPC/传送员.txt", "[@main]\r\n#SAY\r\n传送\r\n",
                  localSeconds(2022, 1, 1, 0, 0, 30));
        // The settings are written before the window starts so that they apply at start-up.
        writeIni("[ml]\r\nsfdg=2\r\ndqbj=2\r\n");
        startWindow();
    }

    void cleanupTestCase() {
        window_.reset();
        MessageBoxScript::disable();
    }

    // Clears the recorded messages so that each slot checks only its own.
    void init() { MessageBoxScript::clear(); }

    void browserTabShowsThePanelWithItsControls() {
        // Tab 0 is the browser page.
        control<QTabBar>("选择夹3")->setCurrentIndex(0);
        QVERIFY(control<QWidget>("分组框1")->isVisible());
        QCOMPARE(list()->headerItem()->text(0), QStringLiteral("文件名"));
        QCOMPARE(list()->headerItem()->text(3), QStringLiteral("文件大小"));
        QCOMPARE(list()->columnWidth(1), 125);
        QCOMPARE(control<QPushButton>("按钮6")->text(), QStringLiteral("按文件大小排序"));
        // Before any root is typed, the root box shows the run folder.
        QCOMPARE(control<QLineEdit>("编辑框6")->text().toStdString(), appContext().runFolder());
    }

    void folderButtonsReachAMixedCaseTree() {
        setRoot();
        // Buttons 9, 10, 13, 14 and 12 list the folders holding readme.txt, MerChant.txt,
        // QManage.txt, only sub-folders, and the market scripts. Each is reached despite the
        // renamed letter cases.
        click("按钮9");
        QCOMPARE(column(0), QStringList{"readme.txt"});
        click("按钮10");
        QCOMPARE(column(0), QStringList{"MerChant.txt"});
        click("按钮13");
        QCOMPARE(column(0), QStringList{"QManage.txt"});
        click("按钮14");
        QCOMPARE(column(0), QStringList{});  // only sub-folders there
        click("按钮12");
        // e.TXT is listed, so the .txt match ignores case.
        QCOMPARE(list()->topLevelItemCount(), 5);  // notes.ini and the two sub-folders stay out
        // The folder tree follows the buttons.
        auto* tree = control<QTreeView>("目录框1");
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("market_def"));
        // Choosing a folder in the tree lists it.
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        QVERIFY(model);
        tree->setCurrentIndex(
            model->index(QString::fromStdString((root_ / "mir200/Envir/QUESTDIARY/NPC").string())));
        QCOMPARE(column(0), QStringList{"传送员.txt"});
    }

    void listingShowsTimesAndSizesSortedByModification() {
        setRoot();
        click("按钮12");  // "dqbj" was 2 at start-up: newest modification first, ties in listed order
        const QStringList names = column(0);
        QCOMPARE(names.front(), QStringLiteral("a-npc.txt"));
        QCOMPARE(names.back(), QStringLiteral("d-NPC.txt"));
        const int b = names.indexOf("b-Npc.txt"), c = names.indexOf("c-商店.txt");
        QCOMPARE(std::abs(b - c), 1);
        // Zero fields at the end are dropped: 9:05:03 shows "9:5:3", 9:05:00 shows "9:5", 9:00:00
        // shows "9:" and 0:00:00 shows only the date.
        QCOMPARE(column(2),
                 (QStringList{"2023-5-7-9:5:3", "2023-5-7-9:5", "2023-5-7-9:5", "2023-5-7-9:", "2023-5-7-"}));
        QCOMPARE(list()->topLevelItem(0)->text(3), QStringLiteral("12"));
        QCOMPARE(list()->topLevelItem(0)->textAlignment(1), int(Qt::AlignCenter));
    }

    void sortButtonsKeepTiesInThePreviousOrder() {
        setRoot();
        click("按钮12");
        // Button 5 sorts by modification, 6 by size and 4 by creation.
        click("按钮5");
        const QStringList byModified = column(0);
        click("按钮6");  // sizes: d 19, e 17, b 15, a = c = 12: a and c keep the modification order
        QCOMPARE(column(0), (QStringList{"d-NPC.txt", "e.TXT", "b-Npc.txt", "a-npc.txt", "c-商店.txt"}));
        QCOMPARE(column(3), (QStringList{"19", "17", "15", "12", "12"}));
        QCOMPARE(byModified.front(), QStringLiteral("a-npc.txt"));
        // The size sort is stored as sort mode "3".
        QCOMPARE(appContext().settings().stored(setting::kSortMode), std::string("3"));

        // A file created later goes on top under "按创建时间"; equal creation seconds keep the size order.
        // Creation times count whole seconds: the new file must be born in a later one.
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > second, 3000);
        // The 2020 modification time would put the new file last by modification, so only its
        // creation time can put it on top.
        writeFile(market_ / "z-new.txt", "new", localSeconds(2020, 1, 1, 0, 0, 0));
        click("按钮4");
        QCOMPARE(list()->topLevelItemCount(), 5);  // the sort buttons do not read the folder again
        click("按钮12");
        click("按钮6");
        const QStringList sizeOrder = column(0);
        // The list is read again and sorted by size first, so the tie check below compares against
        // a known previous order.
        click("按钮4");
        QCOMPARE(column(0).front(), QStringLiteral("z-new.txt"));
        const QStringList created = column(1);
        const QStringList byCreated = column(0);
        // Equal creation times must keep the order the size sort gave them.
        for (int i = 1; i < created.size(); ++i)
            if (created[i] == created[i - 1])
                QVERIFY(sizeOrder.indexOf(byCreated[i - 1]) < sizeOrder.indexOf(byCreated[i]));
        fs::remove(market_ / "z-new.txt");
        // Restores the modification sort, which later slots expect after button 12.
        click("按钮5");
    }

    void searchAsYouTypeAndFindNextWithoutWrapping() {
        setRoot();
        click("按钮12");  // modification order: a-npc, b-Npc / c-商店, e.TXT, d-NPC
        auto* search = control<QLineEdit>("编辑框7");
        search->clear();
        // The search ignores case and selects the first match as each letter is typed.
        QTest::keyClicks(search, "npc");
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("a-npc.txt"));
        // Button 8 moves to the next match, skipping c-商店.txt, which has no "npc".
        click("按钮8");
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("b-Npc.txt"));
        click("按钮8");
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("d-NPC.txt"));
        click("按钮8");  // nothing after the last match: the selection stays, no message
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("d-NPC.txt"));
        QVERIFY(MessageBoxScript::shown().isEmpty());
        search->clear();
        search->insert(QStringLiteral("商店"));  // typed through an input method
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("c-商店.txt"));
        // "商店x" matches nothing.
        QTest::keyClicks(search, "x");  // no match: the selection stays
        QCOMPARE(list()->topLevelItem(selectedRow())->text(0), QStringLiteral("c-商店.txt"));
    }

    void doubleClickOpensTheFileAndAddsHistory() {
        setRoot();
        click("按钮12");
        auto* tabs = control<QTabBar>("选择夹3");
        tabs->setCurrentIndex(0);
        const int row = column(0).indexOf("e.TXT");
        QTreeWidgetItem* item = list()->topLevelItem(row);
        list()->scrollToItem(item);
        const QPoint at = list()->visualItemRect(item).center();
        // A single click comes before the double click so that the row is selected before it is
        // opened.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        // The GBK file shows as UTF-8 text.
        QCOMPARE(window_->editor()->text(), std::string("[@main]\r\n测试测\r\n"));
        // Opening switches to the document's tab and hides the browser page.
        QCOMPARE(tabs->currentIndex(), window_->documents()->current());
        QVERIFY(!control<QWidget>("分组框1")->isVisible());
        auto* combo = control<QComboBox>("组合框");
        // The opened file's name is added as the last history entry.
        QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("e.TXT"));

        // Enter on a selected row opens it too; a modified document asks first, Cancel keeps it.
        window_->editor()->insertTextAt(0, "x");
        tabs->setCurrentIndex(0);
        list()->setCurrentItem(list()->topLevelItem(0));
        list()->setFocus();
        MessageBoxScript::push(QMessageBox::Cancel);
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(MessageBoxScript::shown(), QStringList{"文件已被修改是否保存!"});
        QCOMPARE(window_->editor()->text(), std::string("x[@main]\r\n测试测\r\n"));
        // No discards the edit and opens the first row, a-npc.txt.
        MessageBoxScript::push(QMessageBox::No);
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(window_->editor()->text(), std::string("[@main]\r\nA\r\n"));
    }

    // Choosing an entry whose letter case differs from the file on disk opens the file, and
    // neither "csml" nor the list changes.
    void historyChoiceWritesNothing() {
        setRoot();
        auto* combo = control<QComboBox>("组合框");
        // The stored path's letter case differs from the folders on disk.
        const std::string stored = (root_ / "MIR200/envir/MARKET_DEF/B-NPC.TXT").string();
        HistoryList& history = window_->findChild<HistoryController*>()->list();
        history.addHistory(appContext().settings(), stored);
        // The item's data is the entry's number in the history list.
        combo->addItem(QStringLiteral("B-NPC.TXT"), history.size());
        const int item = combo->count() - 1;
        // A dummy dialog folder shows whether opening writes the folder.
        const std::string folderBefore = "/nowhere/else";
        appContext().settings().setDialogFolder(folderBefore);
        const int storedCount = appContext().settings().number(setting::kHistoryCount);
        DocumentController& docs = *window_->documents();
        // If the current document is modified, No answers the save prompt.
        if (docs.isModified(docs.current())) MessageBoxScript::push(QMessageBox::No);
        emit combo->activated(item);
        QCOMPARE(window_->editor()->text(), std::string("[@main]\r\nBBBB\r\n"));
        QCOMPARE(appContext().settings().dialogFolder(), folderBefore);
        QCOMPARE(appContext().settings().number(setting::kHistoryCount), storedCount);
        QCOMPARE(combo->count(), item + 1);
    }

    void historySelectClearAndReloadAfterRestart() {
        setRoot();
        click("按钮12");
        auto* combo = control<QComboBox>("组合框");
        const int before = combo->count();
        window_->documents()->openInto((market_ / "b-Npc.txt").string());
        // Opening the same path twice adds one history entry only.
        window_->documents()->openInto((market_ / "b-Npc.txt").string());  // listed once only
        QCOMPARE(combo->count(), before + 1);
        const int bItem = combo->count() - 1;
        QCOMPARE(combo->itemText(bItem), QStringLiteral("b-Npc.txt"));

        window_->documents()->openInto((market_ / "d-NPC.txt").string());
        combo->setCurrentIndex(bItem);
        emit combo->activated(bItem);
        QCOMPARE(window_->editor()->text(), std::string("[@main]\r\nBBBB\r\n"));
        QCOMPARE(window_->documents()->path(window_->documents()->current()),
                 (market_ / "b-Npc.txt").string());
        QCOMPARE(combo->currentIndex(), bItem);

        // An entry whose file has gone: the message, and the document stays as it was.
        writeFile(market_ / "gone.txt", "gone", 0);
        window_->documents()->openInto((market_ / "gone.txt").string());
        const int goneItem = combo->count() - 1;
        fs::remove(market_ / "gone.txt");
        window_->documents()->openInto((market_ / "a-npc.txt").string());
        emit combo->activated(goneItem);
        QCOMPARE(MessageBoxScript::shown().last(),
                 QStringLiteral("“") + QString::fromStdString((market_ / "gone.txt").string()) +
                     QStringLiteral("”不存在！"));
        QCOMPARE(window_->editor()->text(), std::string("[@main]\r\nA\r\n"));

        // Restart: the same entries come back from jbpz.ini.
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        startWindow();
        combo = control<QComboBox>("组合框");
        QStringList reloaded;
        for (int i = 0; i < combo->count(); ++i) reloaded << combo->itemText(i);
        QCOMPARE(reloaded, items);
        // Item 0 is a fixed title, not a file.
        QCOMPARE(combo->itemText(0), QStringLiteral("历史打开记录"));

        // "清除全部记录" of the menu "cd1" empties it; the next path is entry 1 again.
        auto* menu = window_->findChild<QMenu*>(QStringLiteral("cd1"));
        QVERIFY(menu);
        menu->findChild<QAction*>(QStringLiteral("清除全部记录"))->trigger();
        QCOMPARE(combo->count(), 1);
        // Clearing stores a count of "0", so the next file opened becomes entry 1.
        QCOMPARE(appContext().settings().stored(setting::kHistoryCount), std::string("0"));
        window_->documents()->openInto((market_ / "a-npc.txt").string());
        QCOMPARE(combo->count(), 2);
        QCOMPARE(appContext().settings().historyEntries(1).at(0), (market_ / "a-npc.txt").string());
        startWindow();
        QCOMPARE(control<QComboBox>("组合框")->count(), 2);
    }

    void quickOpenButtonsOpenTheStandardScripts() {
        setRoot();
        click("按钮17");
        QCOMPARE(window_->documents()->path(window_->documents()->current()),
                 (root_ / "mir200/Envir/mapquest_DEF/QManage.txt").string());
        click("按钮15");
        QCOMPARE(window_->editor()->text(), toUtf8(readAll(root_ / "mir200/Envir/MerChant.txt")));
        click("按钮16");  // no QFunction-0.txt in this tree any more
        QVERIFY(MessageBoxScript::shown().last().endsWith(QStringLiteral("QFunction-0.txt,不存在!")));
    }

    void openReferencedFileFollowsTheThreeRules() {
        setRoot();
        struct Row {
            const char* line;
            fs::path expected;
        };
        const Row rows[] = {
            {"  #call [\\npc\\传送员.txt] @main\r\n", root_ / "mir200/Envir/QUESTDIARY/NPC/传送员.txt"},
            {"checknamelist ..\\QuestDiary\\LEGM2.CC假人系统\\假人登录脚本.txt\r\n",
             root_ / "mir200/Envir/QUESTDIARY/LEGM2.CC假人系统/假人登录脚本.txt"},
            {"封魔谷/恶魔修理师\td2008\t100\t100\t修理\t0\t1\t0\r\n",
             market_ / "封魔谷/恶魔修理师-d2008.txt"},
        };
        DocumentController& docs = *window_->documents();
        for (const Row& r : rows) {
            window_->editor()->setDocumentText(std::string("[@main]\r\n") + r.line + "#SAY\r\n");
            window_->editor()->gotoPos(window_->editor()->positionFromLine(1) + 3);
            const int tabs = docs.count();
            QVERIFY(
                openReferencedFile(*window_->editor(), *window_->documents(), window_->serverRoot()->path()));
            QCOMPARE(docs.count(), tabs + 1);
            QCOMPARE(docs.path(docs.current()), r.expected.string());
            QCOMPARE(window_->editor()->text(), decodeFileBytes(readAll(r.expected)).text);
        }
        // One word: nothing opens, no tab.
        window_->editor()->setDocumentText("[@main]\r\n");
        window_->editor()->gotoPos(2);
        const int tabs = docs.count();
        QVERIFY(
            !openReferencedFile(*window_->editor(), *window_->documents(), window_->serverRoot()->path()));
        QCOMPARE(docs.count(), tabs);
    }

    void openReferencedFileRefusesPathsOutOfTheRoot() {
        setRoot();
        DocumentController& docs = *window_->documents();
        const std::string folderBefore = appContext().settings().dialogFolder();
        // Both forms climb out of the root. Each must show the outside-the-root message, open no
        // tab and leave the dialog folder unchanged.
        const char* lines[] = {"#CALL [..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd] @main\r\n",
                               "../../../../../../../../etc/passwd x 1 1 a 0 1 0\r\n"};
        for (const char* line : lines) {
            window_->editor()->setDocumentText(std::string("[@main]\r\n") + line);
            window_->editor()->gotoPos(window_->editor()->positionFromLine(1) + 1);
            const int tabs = docs.count();
            MessageBoxScript::clear();
            QVERIFY(!openReferencedFile(*window_->editor(), *window_->documents(),
                                        window_->serverRoot()->path()));
            QCOMPARE(docs.count(), tabs);
            QVERIFY(MessageBoxScript::shown().value(0).contains(QStringLiteral("服务端目录之外")));
            QVERIFY(docs.path(docs.current()).find("/etc/") == std::string::npos);
        }
        QCOMPARE(appContext().settings().dialogFolder(), folderBefore);
        // A folder linked into QuestDiary from elsewhere is still part of the tree.
        QTemporaryDir shared;
        writeFile(fs::path(shared.path().toStdString()) / "a.txt", "[@linked]\r\n", std::time(nullptr));
        const fs::path diary = root_ / "mir200/Envir/QUESTDIARY";
        // The link's target lies outside the root, yet the file is opened because it is reached
        // through QuestDiary.
        fs::create_directory_symlink(shared.path().toStdString(), diary / "shared");
        window_->editor()->setDocumentText("#CALL [\\shared\\a.txt] @main\r\n");
        window_->editor()->gotoPos(2);
        QVERIFY(openReferencedFile(*window_->editor(), *window_->documents(), window_->serverRoot()->path()));
        QCOMPARE(window_->editor()->text(), std::string("[@linked]\r\n"));
        fs::remove(diary / "shared");
    }

    void initialFolderPickerSetsRootWithoutListing() {
        const QStringList listed = column(0);
        // A picker that returns an empty string leaves the root as it was.
        setFolderPicker([](const QString&) { return QString(); });
        click("按钮7");
        QCOMPARE(control<QLineEdit>("编辑框6")->text(), QString::fromStdString(root_.string()));
        QString caption;
        const QString chosen = QString::fromStdString((root_ / "mir200").string());
        setFolderPicker([&](const QString& c) {
            caption = c;
            return chosen;
        });
        click("按钮7");
        // Restores the default picker for any later use.
        setFolderPicker({});
        QCOMPARE(caption, QStringLiteral("选择初始目录"));
        QCOMPARE(control<QLineEdit>("编辑框6")->text(), chosen);
        QCOMPARE(appContext().settings().serverRoot(), chosen.toStdString());
        // Choosing a root stores it but does not list the folder again.
        QCOMPARE(column(0), listed);
    }
};

// Creates the application and runs the slots in declaration order.
QTEST_MAIN(BrowserTest)
#include "browser_test.moc"
