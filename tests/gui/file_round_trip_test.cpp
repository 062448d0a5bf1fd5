// Every way of opening a file reads it alike, and saving gives back every byte it was read from:
// the real main window, opened through each path a user has, saved after edits.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "common/file_io.h"
#include "common/file_text.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/file_dialog.h"
#include "documents/qt/referenced_file.h"
#include "editing/qt/editor_control.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Writes each UTF-16 unit low byte first and adds no byte order mark; a BOM appears only where the
// caller puts U+FEFF in the text. For example, u"A" gives 'A' followed by a zero byte.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Bytes of a script in which a few lines hold one hard case each.
struct HardCase {
    const char* name;
    // The file's exact content. The "zero bytes" case builds it with an s literal, so its zero
    // bytes stay in the string instead of ending it.
    std::string bytes;
};

// Nine scripts. savedUnchangedGivesBackEveryByte saves each one unchanged and then after a
// one-line edit, and the line-end cases also exercise its search for where the edited line starts
// in bytes.
std::vector<HardCase> hardCases() {
    return {
        {"pairs GB18030 adds", "[@main]\r\n#SAY\r\n\xfe\x75\xa9\xa1 ok\r\n"},
        {"user-defined areas", "[@main]\r\n\xaa\xa1\xf8\xa1\xa1\x40\r\n"},
        {"0x80 and 0xFF", "[@main]\r\n\x80\xff\r\n\xff\r\n"},
        {"zero bytes", "[@main]\r\n#SAY\0hidden\r\nafter\r\n\0"s},
        {"lone lead bytes", "[@main]\r\n\x81\r\nabc\xfe\r\n\xa2\xe3\r\n"},
        {"lone CR", "[@main]\rline\rend\r\n"},
        {"CR CR LF", "[@main]\r\r\nline\r\r\n"},
        {"mixed line ends", "[@main]\nline\r\nmore\rlast\n"},
        {"no final line end", "[@main]\r\n#SAY\r\n\xb2\xe2\xca\xd4"},
    };
}

}  // namespace

// One main window and one server tree on a temporary directory serve every test. Each test writes
// its own file under root_, and init switches away from any document a previous test left
// modified.
class FileRoundTripTest : public QObject {
    Q_OBJECT

private:
    // Temporary home directory passed to test::useTestHome before the window starts.
    QTemporaryDir home_;
    // Holds the server tree root_ and every file the tests write.
    QTemporaryDir files_;
    fs::path root_;  // a server tree: root_/Mir200/Envir/...
    // Replaced by a new window when the "command line" way starts the program with arguments.
    std::unique_ptr<MainWindow> window_;

    DocumentController& docs() { return *window_->documents(); }
    EditorControl& editor() { return *window_->editor(); }
    template <class T>
    T* control(const char* name) {
        return window_->control<T>(name);
    }
    // In the program's spelling: '/' between the parts on Windows too, never a mix with '\\'.
    std::string envir(const std::string& rest) { return (root_ / "Mir200/Envir" / rest).generic_string(); }
    // Arguments are converted with QFile::encodeName into the local 8-bit file-name form a command
    // line passes. After every start, the line edit 编辑框6 is set to the server tree root, since
    // each start builds a new window.
    void startWindow(const QStringList& arguments = {}) {
        std::vector<std::string> native;
        for (const QString& a : arguments) native.push_back(QFile::encodeName(a).toStdString());
        QVERIFY(test::startWindow(window_, {.files = native}));
        control<QLineEdit>("编辑框6")->setText(QString::fromStdString(root_.string()));
    }
    // An edit the user makes and takes back: the document counts as modified, the text is as read.
    void editAndUndoByHand() {
        // The "x" is removed by a second edit, not by undo. That is what leaves the document
        // modified with its text as read, which savedUnchangedGivesBackEveryByte checks before it
        // saves.
        editor().insertTextAt(0, "x");
        editor().setSel(0, 1);
        editor().replaceSelection("");
    }

    // Opens path the way the named path does; the caller checks what the editor shows.
    void openThrough(const QString& way, const std::string& path) {
        // The pushed path is the answer the next file dialog gives, so the Open action opens it
        // without a real dialog.
        if (way == "dialog") {
            FileDialogScript::push(path);
            window_->toolbarAction(ToolbarAction::Open)->trigger();
        } else if (way == "browser list") {
            // After a click on 按钮12, the list 超级列表框1 must hold the file's name exactly once. That
            // item is made current and then activated through its signal, as a double click would
            // be.
            QPushButton* marketDef = control<QPushButton>("按钮12");
            QTest::mouseClick(marketDef, Qt::LeftButton);
            auto* list = control<QTreeWidget>("超级列表框1");
            const auto found = list->findItems(QString::fromStdString(fs::path(path).filename().string()),
                                               Qt::MatchExactly, 0);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.front());
            emit list->itemActivated(found.front(), 0);
        } else if (way == "history") {
            // Opening path and then other.txt leaves path in the combo box without it being
            // current. Its item must sit above index 0 before it is activated.
            docs().openInto(path);
            docs().openInto(envir("Market_Def/other.txt"));
            auto* combo = control<QComboBox>("组合框");
            const int item = combo->findText(QString::fromStdString(fs::path(path).filename().string()));
            QVERIFY(item > 0);
            combo->setCurrentIndex(item);
            emit combo->activated(item);
        } else if (way == "NPC list button") {
            // The three buttons each open one fixed file, so the data pairs each of these ways
            // with that file's name.
            QTest::mouseClick(control<QPushButton>("按钮15"), Qt::LeftButton);
        } else if (way == "function script button") {
            QTest::mouseClick(control<QPushButton>("按钮16"), Qt::LeftButton);
        } else if (way == "login script button") {
            QTest::mouseClick(control<QPushButton>("按钮17"), Qt::LeftButton);
        } else if (way == "open referenced file") {
            editor().setDocumentText("[@main]\r\n#CALL [\\called.txt] @main\r\n");
            editor().gotoPos(editor().positionFromLine(1) + 2);
            QVERIFY(
                openReferencedFile(*window_->editor(), *window_->documents(), window_->serverRoot()->path()));
        } else if (way == "command line") {
            // Starts a new main window with path as its only argument, in place of the old one.
            startWindow({QString::fromStdString(path)});
        } else if (way == "hand-over") {
            // The path goes straight to the document controller.
            docs().addFromPath(path);
        } else {
            QFAIL("unknown way");
        }
    }

private slots:
    // The test home and file-dialog scripting are set before the window starts. The three folders
    // and other.txt exist for the ways, for history and for init to switch to.
    void initTestCase() {
        QVERIFY(home_.isValid() && files_.isValid());
        test::useTestHome(home_);
        FileDialogScript::enable();
        root_ = fs::path(files_.path().toStdString()) / "server";
        for (const char* folder : {"Market_Def", "MapQuest_def", "QuestDiary"})
            fs::create_directories(root_ / "Mir200/Envir" / folder);
        QVERIFY(writeFileAtomic(envir("Market_Def/other.txt"), "[@main]\r\n"));
        startWindow();
    }

    // The window is destroyed here, while the temporary directories still exist.
    void cleanupTestCase() { window_.reset(); }

    void init() {
        // A test that ended with changes leaves them behind unsaved.
        if (docs().isModified(docs().current())) {
            // No answers the box that switching away from the modified document shows, which drops
            // its changes. Clearing the queue afterwards makes each test count only its own
            // message boxes.
            MessageBoxScript::push(QMessageBox::No);
            docs().openInto(envir("Market_Def/other.txt"));
        }
        MessageBoxScript::clear();
    }

    void everyOpenPathReadsAlike_data() {
        // There are 9 ways × 3 contents = 27 rows. Every row expects the same UTF-8 text in the
        // editor, whatever bytes are on disk.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("file");  // under Mir200/Envir
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("encoding");
        const struct {
            const char* way;
            const char* file;
        } ways[] = {
            {"dialog", "Market_Def/dialog.txt"},
            {"browser list", "Market_Def/listed.txt"},
            {"history", "Market_Def/history.txt"},
            {"NPC list button", "MerChant.txt"},
            {"function script button", "Market_Def/QFunction-0.txt"},
            {"login script button", "MapQuest_def/QManage.txt"},
            {"open referenced file", "QuestDiary/called.txt"},
            {"command line", "Market_Def/argument.txt"},
            {"hand-over", "Market_Def/handed.txt"},
        };
        const struct {
            const char* name;
            std::string bytes;
            const char* encoding;
        } contents[] = {
            {"utf-16le without signature", utf16le(u"[@main]\r\n#SAY\r\n追杀\r\n"), "UTF-16LE"},
            {"utf-8 with signature", "\xef\xbb\xbf[@main]\r\n#SAY\r\n\xe8\xbf\xbd\xe6\x9d\x80\r\n",
             "UTF-8 (BOM)"},
            // 追杀 in GBK is valid UTF-8 too (2-byte sequences).
            {"gbk valid as utf-8", "[@main]\r\n#SAY\r\n\xd7\xb7\xc9\xb1\r\n", "GBK"},
        };
        // Each row is named "way, content".
        for (const auto& w : ways)
            for (const auto& c : contents)
                QTest::addRow("%s, %s", w.way, c.name)
                    << QString::fromUtf8(w.way) << QString::fromUtf8(w.file)
                    << QByteArray::fromStdString(c.bytes) << QByteArray("[@main]\r\n#SAY\r\n追杀\r\n")
                    << QString::fromUtf8(c.encoding);
    }

    void everyOpenPathReadsAlike() {
        QFETCH(QString, way);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QFETCH(QString, encoding);
        const std::string path = envir(file.toStdString());
        QVERIFY(writeFileAtomic(path, bytes.toStdString()));
        openThrough(way, path);
        // Through every way, the current document must have the written path and the UTF-8 text.
        // Its encoding name must also end the current tab's tool tip, and no message box may
        // appear.
        QCOMPARE(QString::fromStdString(docs().path(docs().current())), QString::fromStdString(path));
        QCOMPARE(QByteArray::fromStdString(editor().text()), text);
        QCOMPARE(QString::fromStdString(encodingName(docs().encoding(docs().current()))), encoding);
        QVERIFY(control<QTabBar>("选择夹3")->tabToolTip(docs().current()).endsWith(encoding));
        QCOMPARE(MessageBoxScript::shown(), QStringList());
    }

    // A file past the script limit (here the 2 GiB line that aborted the text layout) is never
    // read: every open path says why in Chinese and the current document stays.
    void tooLargeFileIsRefusedOnEveryOpenPath_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("file");  // under Mir200/Envir
        // "open referenced file" uses QuestDiary/called.txt because that way opens the name
        // written in its #CALL line; the other ways accept any path.
        for (const auto& [way, file] : {std::pair{"dialog", "Market_Def/huge-dialog.txt"},
                                        {"browser list", "Market_Def/huge-listed.txt"},
                                        {"open referenced file", "QuestDiary/called.txt"},
                                        {"command line", "Market_Def/huge-argument.txt"},
                                        {"hand-over", "Market_Def/huge-handed.txt"}})
            QTest::newRow(way) << QString::fromUtf8(way) << QString::fromUtf8(file);
    }

    void tooLargeFileIsRefusedOnEveryOpenPath() {
        QFETCH(QString, way);
        QFETCH(QString, file);
        const std::string path = envir(file.toStdString());
        QVERIFY(writeFileAtomic(path, ""));
        // 2 << 30 is 2,147,483,648 bytes. Extending an empty file this way writes no data on file
        // systems that keep sparse files.
        fs::resize_file(path, uintmax_t{2} << 30);  // sparse
        openThrough(way, path);
        // The file is removed right after the attempt and before the checks, so a failing check
        // leaves no 2 GiB file behind.
        fs::remove(path);
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY2(MessageBoxScript::shown().front().contains(QStringLiteral("编辑器不打开这么大的脚本")),
                 qPrintable(MessageBoxScript::shown().front()));
        // Documents are counted from 1 here, and none of them may have the refused path.
        for (int i = 1; i <= docs().count(); ++i) QVERIFY(docs().path(i) != path);
    }

    void savedUnchangedGivesBackEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        for (const HardCase& c : hardCases()) QTest::newRow(c.name) << QByteArray::fromStdString(c.bytes);
        // Besides the hard cases, every GBK file under MIRSCRIPT_FIXTURES becomes a row named by
        // its relative path. The error_code overloads make a missing or unreadable tree add no
        // rows instead of throwing.
        const fs::path fixtures(MIRSCRIPT_FIXTURES);
        std::error_code ec;
        if (!fs::is_directory(fixtures, ec)) return;
        for (fs::recursive_directory_iterator it(fixtures, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string bytes = readFileOrEmpty(it->path().string());
            // Only GBK files join, since the test expects each one to open with the default
            // FileEncoding.
            if (detectFileEncoding(bytes).encoding != TextEncoding::Gbk) continue;
            QTest::newRow(fs::relative(it->path(), fixtures).string().c_str())
                << QByteArray::fromStdString(bytes);
        }
    }

    void savedUnchangedGivesBackEveryByte() {
        QFETCH(QByteArray, bytes);
        const std::string original = bytes.toStdString();
        const std::string path = envir("Market_Def/round.txt");
        QVERIFY(writeFileAtomic(path, original));
        docs().openInto(path);
        QCOMPARE(docs().encoding(docs().current()), FileEncoding{});

        editAndUndoByHand();
        QVERIFY(docs().isModified(docs().current()));
        // After an edit and its removal, the first save must write back exactly the bytes read,
        // with no message box.
        QVERIFY(docs().save());
        QCOMPARE(MessageBoxScript::shown(), QStringList());
        QVERIFY(readFileOrEmpty(path) == original);

        // A one-line edit changes that line's bytes only.
        const int line = editor().lineCount() / 2;
        const long start = editor().positionFromLine(line);
        editor().insertTextAt(start, "GIVE 1 ");
        QVERIFY(docs().save());
        const size_t byteStart = [&] {
            // The line starts after the line-th line end of the original bytes (CR, LF or CR LF).
            size_t at = 0;
            for (int l = 0; l < line; ++l) {
                at = original.find_first_of("\r\n", at);
                // A CR followed by LF is stepped over as one line end, while a lone CR or LF
                // counts alone; so "CR CR LF" is two line ends, as the editor counts them.
                if (original[at] == '\r' && at + 1 < original.size() && original[at + 1] == '\n') ++at;
                ++at;
            }
            return at;
        }();
        std::string expected = original;
        expected.insert(byteStart, "GIVE 1 ");
        // Apart from the inserted bytes, the file must be byte for byte what was read.
        QVERIFY(readFileOrEmpty(path) == expected);
    }

    void fixturesPresentOrSkipped() {
        // Without the fixture tree the test is skipped. If the tree exists it must not be empty,
        // so an empty tree fails instead of silently adding no rows.
        if (!fs::is_directory(fs::path(MIRSCRIPT_FIXTURES))) QSKIP("no real server fixtures beside the tree");
        QVERIFY(!fs::is_empty(fs::path(MIRSCRIPT_FIXTURES)));
    }

    void strayBytesAndZeroShowVisibly() {
        const std::string path = envir("Market_Def/shown.txt");
        // The length 4 keeps the zero byte in the string. The editor holds the stray byte as one
        // 3-byte UTF-8 character and keeps the zero byte, 6 bytes in all.
        QVERIFY(writeFileAtomic(path, std::string("a\xfe\0b", 4)));
        docs().openInto(path);
        QCOMPARE(editor().text(), std::string("a\xef\x9f\xbe\0b", 6));
        // The buffer is zeroed and larger than the three characters expected, so the result ends
        // in a zero for QByteArray.
        char shown[8] = {};
        editor().SendScintilla(QsciScintillaBase::SCI_GETREPRESENTATION, "\xef\x9f\xbe", shown);
        QCOMPARE(QByteArray(shown), QByteArray("xFE"));
    }

    void firstSaveOffersToKeepTheEncoding_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("written");
        const std::string utf16 = utf16le(u"\xFEFF[@main]\r\n测试\r\n");
        // No keeps UTF-16 with its BOM and the added x, Yes writes GBK, and Cancel writes nothing,
        // so the file keeps its first bytes.
        QTest::newRow("keep utf-16") << int(QMessageBox::No)
                                     << QByteArray::fromStdString(utf16le(u"\xFEFF[@main]\r\nx测试\r\n"));
        QTest::newRow("write gbk") << int(QMessageBox::Yes) << QByteArray("[@main]\r\nx\xb2\xe2\xca\xd4\r\n");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QByteArray::fromStdString(utf16);
    }

    void firstSaveOffersToKeepTheEncoding() {
        QFETCH(int, answer);
        QFETCH(QByteArray, written);
        const std::string path = envir("Market_Def/wide.txt");
        QVERIFY(writeFileAtomic(path, utf16le(u"\xFEFF[@main]\r\n测试\r\n")));
        docs().openInto(path);
        editor().insertTextAt(editor().positionFromLine(1), "x");
        MessageBoxScript::push(static_cast<QMessageBox::StandardButton>(answer));
        // save fails only on Cancel, and exactly one box must have asked.
        QCOMPARE(docs().save(), answer != QMessageBox::Cancel);
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY(MessageBoxScript::shown().front().startsWith(
            QStringLiteral("此文档读入时是 UTF-16LE (BOM) 编码")));
        QCOMPARE(QByteArray::fromStdString(readFileOrEmpty(path)), written);
        if (answer == QMessageBox::Cancel) return;
        // The answer holds for the document: the next save asks nothing.
        editAndUndoByHand();
        QVERIFY(docs().save());
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QCOMPARE(QByteArray::fromStdString(readFileOrEmpty(path)), written);
    }

    void lostCharactersAreCountedWithTheirLine() {
        const std::string path = envir("Market_Def/lossy.txt");
        const std::string original = "[@main]\r\n#SAY\r\nok\r\n";
        QVERIFY(writeFileAtomic(path, original));
        docs().openInto(path);
        editor().insertTextAt(editor().positionFromLine(2), "😀한");
        MessageBoxScript::push(QMessageBox::No);
        // No refuses the save and leaves the file as it was. Yes then writes one "?" for each lost
        // character.
        QVERIFY(!docs().save());
        QCOMPARE(MessageBoxScript::shown(),
                 QStringList{QStringLiteral("文档中有 2 个字符无法用 GBK 编码保存(第一个在第 3 "
                                            "行)，保存后它们将变成“?”。\r\n是否仍然保存?")});
        QVERIFY(readFileOrEmpty(path) == original);
        MessageBoxScript::push(QMessageBox::Yes);
        QVERIFY(docs().save());
        QVERIFY(readFileOrEmpty(path) == "[@main]\r\n#SAY\r\n??ok\r\n");
    }

    void fileChangedOnDiskIsNotOverwrittenWithoutAsking() {
        const std::string path = envir("Market_Def/shared.txt");
        QVERIFY(writeFileAtomic(path, "[@main]\r\n"));
        docs().openInto(path);
        editor().insertTextAt(0, "; mine\r\n");
        // This second write stands for another program changing the file after it was opened. No
        // keeps that content on disk, and Yes writes the editor's text over it.
        QVERIFY(writeFileAtomic(path, "[@main]\r\n; theirs\r\n"));
        MessageBoxScript::push(QMessageBox::No);
        QVERIFY(!docs().save());
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY(MessageBoxScript::shown().front().contains(QStringLiteral("已被其他程序修改")));
        QVERIFY(readFileOrEmpty(path) == "[@main]\r\n; theirs\r\n");
        MessageBoxScript::push(QMessageBox::Yes);
        QVERIFY(docs().save());
        QVERIFY(readFileOrEmpty(path) == "; mine\r\n[@main]\r\n");
        QCOMPARE(MessageBoxScript::shown().size(), 2);
        // Our own save is no change by another program.
        editor().insertTextAt(0, ";");
        QVERIFY(docs().save());
        QCOMPARE(MessageBoxScript::shown().size(), 2);
    }

    void reopenAsTheOtherEncoding() {
        // UTF-8 with a 2-byte character is guessed as GBK; the user reads it again as UTF-8.
        const std::string path = envir("Market_Def/guess.txt");
        // These bytes are valid both as UTF-8 and as GBK, and the open guesses GBK.
        QVERIFY(writeFileAtomic(path, "[@main]\r\n\xc2\xb7\xe6\xb5\x8b\r\n"));
        docs().openInto(path);
        QCOMPARE(docs().encoding(docs().current()).encoding, TextEncoding::Gbk);
        // Reading as UTF-8 gives two characters and leaves the document unmodified.
        QVERIFY(docs().reopenCurrentAs(TextEncoding::Utf8));
        QCOMPARE(editor().text(), std::string("[@main]\r\n·测\r\n"));
        QCOMPARE(docs().encoding(docs().current()), (FileEncoding{TextEncoding::Utf8, false}));
        QVERIFY(!docs().isModified(docs().current()));
        // Back in GBK, a save after a hand edit and its removal must write the original bytes
        // again.
        QVERIFY(docs().reopenCurrentAs(TextEncoding::Gbk));
        QCOMPARE(docs().encoding(docs().current()).encoding, TextEncoding::Gbk);
        editAndUndoByHand();
        QVERIFY(docs().save());
        QVERIFY(readFileOrEmpty(path) == "[@main]\r\n\xc2\xb7\xe6\xb5\x8b\r\n");
    }
};

// QTEST_MAIN creates the application and runs the private slots of one FileRoundTripTest.
QTEST_MAIN(FileRoundTripTest)
#include "file_round_trip_test.moc"
