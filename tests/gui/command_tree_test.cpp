// Engine choice, the command tree and command help in the main window: the tree's items, help
// from the tree, the editor click and the tree's insertion, the engine switch and its usage
// file, "3K", the input-sorting check box, the four reference items and the parameter the
// caret is on.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/qt/run_state.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "support/test_window.h"

using namespace ms;

namespace {

const char* const kGive = "\xb8\xf8\xce\xef\xc6\xb7";           // 给物品
const char* const kTake = "\xca\xd5\xce\xef\xc6\xb7";           // 收物品
const char* const kCheck = "\xbc\xec\xb2\xe2\xbd\xf0\xb1\xd2";  // 检测金币

// Returns true only when the file opens and every byte is written, so a short write fails the
// QVERIFY that wraps each call instead of leaving a partial file behind.
bool writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Formats the records as command text, appends `more` unchanged, then compresses and encrypts the
// result with `password`; `more` lets a test add a line in a shape formatCommandText does not
// produce, such as CHECKGOLD with its kind and signature.
std::string dataFile(const std::vector<CommandRecord>& records,
                     std::string_view password = kDefaultCommandPassword, const std::string& more = {}) {
    return encryptBlock(packCompressed(formatCommandText(records) + more), password);
}

// Reference tables for the four top items; the equipment table has a row only the sky set shows.
const char* const kTemplates = "# templates\nname\tinsert\texplanation\tengines\n"
                               "\xe5\x95\x86\xe5\xba\x97\t[@main]\\n#SAY\\nhi\\\\\\n\tshop help\t\n";  // 商店
// Only the "13 hat" row names an engine, so under the default engine the equipment item lists "0
// dress" alone, and after the switch it lists both rows.
const char* const kEquipment = "name\tinsert\texplanation\tengines\n"
                               "0 dress\t0\tslot zero\t\n"
                               "13 hat\t13\tlater slot\tsky\n";
// This row names two engines, so it is listed under the default engine as well.
const char* const kAttributes = "name\tinsert\texplanation\tengines\n1 ac\t1\tlow ac\tblue, sky\n";
// Both rows leave the engines column empty, and after the engine switch the constants item still
// lists two entries.
const char* const kConstants = "name\tinsert\texplanation\tengines\n<$USERNAME>\t<$USERNAME>\tthe name\t\n"
                               "<$LEVEL>\t<$LEVEL>\tthe level\t\n";

// The tree and the help box show GBK data converted to UTF-8, so each expected string goes through
// the same conversion before it is compared.
QString utf8(const std::string& gbk) { return QString::fromStdString(toUtf8(gbk)); }

}  // namespace

// Each test starts from a window that init opens over freshly written data and reference files,
// and cleanup closes that window again.
class CommandTreeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void treeHoldsFixedItemsAndCommands();
    void treeSelectionShowsHelpWithExplanationLine();
    void treeDoubleClickInsertsKeywordAtCaret();
    void editorClickShowsHelpOfTheLinesCommand_data();
    void editorClickShowsHelpOfTheLinesCommand();
    void switchingEngineSavesCountsAndReloads();
    void noSwitchWhileAConversionReadsTheTable();
    void threeKIsNotOffered();
    void dataFilesOpenWithTheConfiguredPassword();
    void inputSortingBoxKeepsItsState();
    void referenceItemsHoldTheirTablesPerEngine();
    void referenceItemShowsItsExplanationAndInsertsItsText();
    void helpNamesTheParameterAtTheCaret();

private:
    // The tree and the help box are looked up by their control names, because the window exposes
    // them only through control().
    QTreeWidget* tree() const { return window_->control<QTreeWidget>("树型框1"); }
    QString helpBox() const { return window_->control<QPlainTextEdit>("编辑框1")->toPlainText(); }

    // The temporary folder is the base folder for every test, and it is removed when the test case
    // ends.
    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
};

// The environment variable and the base folder both point at the temporary folder before any
// window starts, so settings and data files are read from there.
void CommandTreeTest::initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
    initBaseFolder(home_.path().toStdString());
    // Message boxes go through MessageBoxScript, and threeKIsNotOffered later reads what was shown
    // through shown().
    MessageBoxScript::enable();
}

// Removing jbpz.ini, data22 and data23 keeps settings and saved usage counts from a previous test
// out of this one.
void CommandTreeTest::init() {
    QFile::remove(home_.filePath("jbpz.ini"));
    QFile::remove(home_.filePath("data22"));
    QFile::remove(home_.filePath("data23"));
    // CHECKGOLD carries a kind and a signature (数量:number) the way build-data writes them.
    QVERIFY(writeFile(
        home_.filePath("data2"),
        dataFile({{"GWP", "GIVE", kGive, "\xce\xef\xc6\xb7 \xca\xfd\xc1\xbf"}, {"SWP", "TAKE", kTake, ""}},
                 kDefaultCommandPassword,
                 "JCJB&!CHECKGOLD&!" + std::string(kCheck) + "&!x&!condition&!\xca\xfd\xc1\xbf:number!%&")));
    // The four reference tables go into the reference folder, where they fill the first four top
    // items of the tree.
    QDir(home_.path()).mkpath("reference");
    const std::pair<const char*, const char*> tables[] = {{"templates.tsv", kTemplates},
                                                          {"equipment.tsv", kEquipment},
                                                          {"attributes.tsv", kAttributes},
                                                          {"constants.tsv", kConstants}};
    for (const auto& [name, text] : tables)
        QVERIFY(writeFile(home_.filePath(QString("reference/") + name), text));
    // data3 holds a single command, and after the switch to the sky engine the tree lists only
    // that one.
    QVERIFY(writeFile(home_.filePath("data3"), dataFile({{"SKY", "SKYCMD", "\xcc\xec", ""}})));
    appContext().settings().setSeveralInstances(true);
    // Clearing here means shown() lists only the boxes raised during the current test.
    MessageBoxScript::clear();
    QVERIFY(test::startWindow(window_, {.active = true}));
}

// Resetting the window between tests makes each init build a fresh one.
void CommandTreeTest::cleanup() { window_.reset(); }

void CommandTreeTest::treeHoldsFixedItemsAndCommands() {
    // The tree has five top items: the four reference items come first, and the command list comes
    // last.
    QCOMPARE(tree()->topLevelItemCount(), 5);
    const QStringList fixed{"常用脚本生成", "装备位置查询", "属性位置查询", "常量查询", "命令一览"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tree()->topLevelItem(i)->text(0), fixed[i]);
        QVERIFY(tree()->topLevelItem(i)->font(0).bold());
    }
    QTreeWidgetItem* commands = tree()->topLevelItem(4);
    // GIVE and TAKE come from the records, and CHECKGOLD, added through `more`, is the third
    // child.
    QCOMPARE(commands->childCount(), 3);
    QCOMPARE(commands->child(0)->text(0), utf8(kGive));
    QCOMPARE(commands->child(2)->text(0), utf8(kCheck));
}

void CommandTreeTest::treeSelectionShowsHelpWithExplanationLine() {
    // Child 1 is TAKE, and its fourth field is empty, so the help ends with "解释:" and nothing
    // after it.
    tree()->setCurrentItem(tree()->topLevelItem(4)->child(1));
    QCOMPARE(helpBox(), "首拼:SWP\n中文:" + utf8(kTake) + "\n解释:");
    tree()->setCurrentItem(tree()->topLevelItem(0));  // a fixed item leaves the box alone
    QCOMPARE(helpBox(), "首拼:SWP\n中文:" + utf8(kTake) + "\n解释:");
}

void CommandTreeTest::treeDoubleClickInsertsKeywordAtCaret() {
    EditorControl* editor = window_->editor();
    QTest::keyClicks(editor, "ab");
    // The caret sits between "a" and "b", so the inserted keyword lands between them and the caret
    // stays at position 1.
    editor->gotoPos(1);
    QTreeWidgetItem* take = tree()->topLevelItem(4)->child(1);
    const QPoint centre = tree()->visualItemRect(take).center();
    // A double click is a click, then the second press.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(QString::fromStdString(editor->text()), QStringLiteral("aTAKEb"));
    QCOMPARE(editor->currentPos(), 1L);
    QVERIFY(editor->hasFocus());
    // Records are numbered from 1, so record 2 is TAKE; inserting it from the tree leaves its
    // usage count at 0.
    QCOMPARE(window_->commands()->table().record(2).usageCount, 0);  // only the popup counts

    // A double click on a fixed top item inserts nothing, so the text is unchanged.
    const QPoint fixed = tree()->visualItemRect(tree()->topLevelItem(0)).center();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, fixed);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, fixed);
    QCOMPARE(QString::fromStdString(editor->text()), QStringLiteral("aTAKEb"));
}

void CommandTreeTest::editorClickShowsHelpOfTheLinesCommand_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("help");
    const QString giveHelp = "首拼:GWP\n中文:" + utf8(kGive) + "\n解释:物品 数量";
    // The second column is a 0-based line number. The "H." prefix still resolves to TAKE, and an
    // empty fourth field shows "无参数". An unknown word or an empty line gives empty help.
    QTest::newRow("blanks, keyword, parameters") << "#ACT\r\n  GIVE 金币 1\r\n" << 1 << giveHelp;
    QTest::newRow("H prefix") << "H.TAKE 1\r\n" << 0 << "首拼:SWP\n中文:" + utf8(kTake) + "\n无参数";
    QTest::newRow("last line without line end") << "x\r\nGIVE" << 1 << giveHelp;
    QTest::newRow("unknown word") << "#IF\r\nGIVE\r\n" << 0 << QString();
    QTest::newRow("empty line") << "GIVE\r\n\r\n" << 1 << QString();
}

void CommandTreeTest::editorClickShowsHelpOfTheLinesCommand() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, help);
    EditorControl* editor = window_->editor();
    // The box is seeded with "old", so the rows that expect an empty string prove that the click
    // cleared the box rather than left it alone.
    window_->control<QPlainTextEdit>("编辑框1")->setPlainText("old");
    editor->setDocumentText(text.toStdString());
    const long pos = editor->positionFromLine(line) + 1;
    // The two send results give the x and y of that position; adding 2 to y moves the click off
    // the line's top edge.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      QPoint(editor->send(2164, 0, pos), editor->send(2165, 0, pos) + 2));
    // This check confirms that the click put the caret on the intended line before the help is
    // compared.
    QCOMPARE(editor->lineFromPosition(editor->currentPos()), line);
    QCOMPARE(helpBox(), help);
}

void CommandTreeTest::switchingEngineSavesCountsAndReloads() {
    // Record 3 is CHECKGOLD. Its count of 7 is set only in memory, so seeing 7 again after
    // switching away and back shows that the count was saved to data22 and read back.
    window_->commands()->table().record(3).usageCount = 7;
    // Typing "g" opens the completion popup, which must close when the table changes.
    QTest::keyClicks(window_->editor(), "g");
    auto* popup = window_->control<QListWidget>("列表框");
    QVERIFY(popup->isVisible());
    auto* sky = window_->control<QRadioButton>("单选框2");
    sky->click();
    QVERIFY(!popup->isVisible());  // its items named records of the table left behind
    QVERIFY(sky->isChecked());
    // Radio button 2 selects engine 3 and radio button 3 selects engine 2, the default.
    QCOMPARE(window_->commands()->engine(), 3);
    QCOMPARE(appContext().settings().stored(setting::kEngine), std::string("3"));
    QCOMPARE(window_->commands()->table().count(), 1);
    QCOMPARE(tree()->topLevelItem(4)->childCount(), 1);
    QCOMPARE(tree()->topLevelItem(4)->child(0)->text(0), QStringLiteral("天"));
    QVERIFY(QFile::exists(home_.filePath("data22")));  // blue's counts were kept

    window_->control<QRadioButton>("单选框3")->click();
    QCOMPARE(window_->commands()->engine(), 2);
    QCOMPARE(window_->commands()->table().record(3).usageCount, 7);
    QCOMPARE(tree()->topLevelItem(4)->childCount(), 3);
}

void CommandTreeTest::noSwitchWhileAConversionReadsTheTable() {
    // While RunState reports running, the click is refused: the engine, the table and the checked
    // button all stay as they were.
    window_->findChild<RunState*>()->setRunning(true);
    window_->control<QRadioButton>("单选框2")->click();
    window_->findChild<RunState*>()->setRunning(false);
    QCOMPARE(window_->commands()->engine(), 2);
    QCOMPARE(window_->commands()->table().count(), 3);
    QVERIFY(window_->control<QRadioButton>("单选框3")->isChecked());
}

void CommandTreeTest::threeKIsNotOffered() {
    // Radio button 1 only shows the message. All three buttons end unchecked, and the engine
    // setting is still not stored.
    window_->control<QRadioButton>("单选框1")->click();
    QCOMPARE(MessageBoxScript::shown(), QStringList{"暂不支持3K"});
    for (const char* name : {"单选框1", "单选框2", "单选框3"})
        QVERIFY(!window_->control<QRadioButton>(name)->isChecked());
    QCOMPARE(window_->commands()->engine(), 2);
    QCOMPARE(window_->commands()->table().count(), 3);
    QCOMPARE(appContext().settings().stored(setting::kEngine), std::string());
}

// "mm" names the password of the data files: the start-up load and the engine switch use it.
void CommandTreeTest::dataFilesOpenWithTheConfiguredPassword() {
    // The window is closed first, so the new password and the data files written with it are read
    // by a fresh start-up.
    window_.reset();
    const std::string password = "\xc3\xdc\xc2\xeb-2";  // 密码-2, as stored in GBK
    QVERIFY(appContext().settings().setValue(setting::kCommandPassword, password));
    QVERIFY(writeFile(home_.filePath("data2"), dataFile({{"GWP", "GIVE", kGive, ""}}, password)));
    QVERIFY(writeFile(home_.filePath("data3"), dataFile({{"SKY", "SKYCMD", "\xcc\xec", ""}}, password)));
    window_ = std::make_unique<MainWindow>();
    // startUp is called with default options.
    QVERIFY(startUp(*window_, {}));
    QCOMPARE(window_->commands()->table().count(), 1);
    // The first record is number 1 and holds GIVE, so the file could only have been read with the
    // configured password.
    QCOMPARE(window_->commands()->table().record(1).keyword, std::string("GIVE"));
    window_->control<QRadioButton>("单选框2")->click();
    QCOMPARE(window_->commands()->table().count(), 1);
    QCOMPARE(window_->commands()->table().record(1).keyword, std::string("SKYCMD"));
}

void CommandTreeTest::inputSortingBoxKeepsItsState() {
    auto* box = window_->control<QCheckBox>("选择框3");
    QVERIFY(!box->isChecked());  // no "px" yet
    box->click();
    // Clicking stores "1". The next window starts with the box checked, and a second click stores
    // "0".
    QCOMPARE(appContext().settings().stored(setting::kInputSorting), std::string("1"));
    window_.reset();
    window_ = std::make_unique<MainWindow>();
    QVERIFY(startUp(*window_, {}));
    QVERIFY(window_->control<QCheckBox>("选择框3")->isChecked());
    window_->control<QCheckBox>("选择框3")->click();
    QCOMPARE(appContext().settings().stored(setting::kInputSorting), std::string("0"));
}

void CommandTreeTest::referenceItemsHoldTheirTablesPerEngine() {
    // The lambda collects the child texts of one top item in tree order.
    auto names = [this](int top) {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItem(top)->childCount(); ++i)
            out << tree()->topLevelItem(top)->child(i)->text(0);
        return out;
    };
    QCOMPARE(names(0), QStringList{QStringLiteral("商店")});
    QCOMPARE(names(1), QStringList{"0 dress"});  // the later slot belongs to the sky set only
    QCOMPARE(names(2), QStringList{"1 ac"});
    // The constants keep the order of their rows in the file.
    QCOMPARE(names(3), (QStringList{"<$USERNAME>", "<$LEVEL>"}));
    window_->control<QRadioButton>("单选框2")->click();
    QCOMPARE(names(1), (QStringList{"0 dress", "13 hat"}));
    QCOMPARE(names(3).size(), 2);
    QCOMPARE(tree()->topLevelItem(4)->childCount(), 1);  // the commands still follow the engine
}

void CommandTreeTest::referenceItemShowsItsExplanationAndInsertsItsText() {
    // Each row checks the last child of one top item: "<$LEVEL>", then "0 dress" (the only
    // equipment row under the default engine), then the shop template.
    struct Row {
        int top;
        QString help;
        QString inserted;  // the editor's text after a double click with the caret after "a"
    } rows[] = {
        {3, "<$LEVEL>\nthe level", "a<$LEVEL>b"},
        {1, "0 dress\nslot zero", "a0b"},
        {0, QStringLiteral("商店\nshop help"), "a[@main]\r\n#SAY\r\nhi\\\r\nb"},
    };
    EditorControl* editor = window_->editor();
    // The template's insert text turns each "\n" escape into CR LF and each "\\" into one
    // backslash, so "hi\\\n" becomes "hi\" followed by a line end.
    for (const Row& row : rows) {
        QTreeWidgetItem* parent = tree()->topLevelItem(row.top);
        parent->setExpanded(true);
        QTreeWidgetItem* item = parent->child(parent->childCount() - 1);
        tree()->setCurrentItem(item);
        QCOMPARE(helpBox(), row.help);

        // The document is reset on each pass, so each row inserts into "ab" with the caret after
        // "a".
        editor->setDocumentText("ab");
        editor->gotoPos(1);
        const QPoint centre = tree()->visualItemRect(item).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(QString::fromStdString(editor->text()), row.inserted);
        QVERIFY(editor->hasFocus());
    }
}

void CommandTreeTest::helpNamesTheParameterAtTheCaret() {
    EditorControl* editor = window_->editor();
    editor->setDocumentText("CHECKGOLD 100 5\r\n");
    // "CHECKGOLD " takes positions 0 to 9, so "100" covers positions 10 to 12 and position 12 is
    // inside the first parameter.
    const long pos = 12;  // inside "100"
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      QPoint(editor->send(2164, 0, pos), editor->send(2165, 0, pos) + 2));
    const QString usage = "\n用法:CHECKGOLD 【数量(数字)】";
    // Inside a parameter, the usage line brackets that parameter, and a "当前参数" line names its
    // number and kind.
    QCOMPARE(helpBox(), "首拼:JCJB\n中文:" + utf8(kCheck) + usage + "\n当前参数:第1个 数量(数字)\n解释:x");
    // Moving on by keys follows the caret: the third word is more than the command takes.
    QTest::keyClick(editor, Qt::Key_End);
    // The help is updated after the key, so QTRY_VERIFY polls until it shows the extra-parameter
    // text or times out.
    QTRY_VERIFY(helpBox().contains("当前参数:多余的参数(本命令最多1个)"));
    // With the caret on an extra parameter, no parameter in the usage is bracketed.
    QVERIFY(!helpBox().contains("【"));
    // Back on the command word the box keeps what it showed; a click there shows the plain help.
    QTest::keyClick(editor, Qt::Key_Home);
    // After Home the box still holds the extra-parameter text, because moving by keys onto the
    // command word leaves it unchanged.
    QVERIFY(helpBox().contains("多余的参数"));
    // Position 2 is inside "CHECKGOLD", so this click lands on the command word itself.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      QPoint(editor->send(2164, 0, 2), editor->send(2165, 0, 2) + 2));
    // On the command word the usage has no brackets, and there is no current-parameter line.
    QCOMPARE(helpBox(), "首拼:JCJB\n中文:" + utf8(kCheck) + "\n用法:CHECKGOLD 数量(数字)\n解释:x");
}

QTEST_MAIN(CommandTreeTest)
#include "command_tree_test.moc"
