// Engine choice, the command tree and command help in the main window: the tree's items, help
// from the tree, the editor click and the tree's insertion, the engine switch and its usage
// file, "3K", and the input-sorting check box.
#include <QCheckBox>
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
#include "app/qt/message_box.h"
#include "app/qt/startup.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"

using namespace ms;

namespace {

const char* const kGive = "\xb8\xf8\xce\xef\xc6\xb7";           // 给物品
const char* const kTake = "\xca\xd5\xce\xef\xc6\xb7";           // 收物品
const char* const kCheck = "\xbc\xec\xb2\xe2\xbd\xf0\xb1\xd2";  // 检测金币

bool writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string dataFile(const std::vector<CommandRecord>& records,
                     std::string_view password = kDefaultCommandPassword) {
    return encryptBlock(packCompressed(formatCommandText(records)), password);
}

QString utf8(const std::string& gbk) { return QString::fromStdString(toUtf8(gbk)); }

}  // namespace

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

private:
    QTreeWidget* tree() const { return window_->control<QTreeWidget>("树型框1"); }
    QString helpBox() const { return window_->control<QPlainTextEdit>("编辑框1")->toPlainText(); }

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
};

void CommandTreeTest::initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
    initBaseFolder(home_.path().toStdString());
    MessageBoxScript::enable();
}

void CommandTreeTest::init() {
    QFile::remove(home_.filePath("jbpz.ini"));
    QFile::remove(home_.filePath("data22"));
    QFile::remove(home_.filePath("data23"));
    QVERIFY(writeFile(home_.filePath("data2"),
                      dataFile({{"GWP", "GIVE", kGive, "\xce\xef\xc6\xb7 \xca\xfd\xc1\xbf"},
                                {"SWP", "TAKE", kTake, ""},
                                {"JCJB", "CHECKGOLD", kCheck, ""}})));
    QVERIFY(writeFile(home_.filePath("data3"), dataFile({{"SKY", "SKYCMD", "\xcc\xec", ""}})));
    appContext().config().writeValue("ml", "sfdg", "2");
    MessageBoxScript::clear();
    window_ = std::make_unique<MainWindow>();
    QVERIFY(startUp(*window_, {}));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void CommandTreeTest::cleanup() { window_.reset(); }

void CommandTreeTest::treeHoldsFixedItemsAndCommands() {
    QCOMPARE(tree()->topLevelItemCount(), 5);
    const QStringList fixed{"常用脚本生成", "装备位置查询", "属性位置查询", "常量查询", "命令一览"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tree()->topLevelItem(i)->text(0), fixed[i]);
        QVERIFY(tree()->topLevelItem(i)->font(0).bold());
    }
    QTreeWidgetItem* commands = tree()->topLevelItem(4);
    QCOMPARE(commands->childCount(), 3);
    QCOMPARE(commands->child(0)->text(0), utf8(kGive));
    QCOMPARE(commands->child(2)->text(0), utf8(kCheck));
}

void CommandTreeTest::treeSelectionShowsHelpWithExplanationLine() {
    tree()->setCurrentItem(tree()->topLevelItem(4)->child(1));
    QCOMPARE(helpBox(), "首拼:SWP\n中文:" + utf8(kTake) + "\n解释:");
    tree()->setCurrentItem(tree()->topLevelItem(0));  // a fixed item leaves the box alone
    QCOMPARE(helpBox(), "首拼:SWP\n中文:" + utf8(kTake) + "\n解释:");
}

void CommandTreeTest::treeDoubleClickInsertsKeywordAtCaret() {
    EditorControl* editor = window_->editor();
    QTest::keyClicks(editor, "ab");
    editor->gotoPos(1);
    QTreeWidgetItem* take = tree()->topLevelItem(4)->child(1);
    const QPoint centre = tree()->visualItemRect(take).center();
    // A double click is a click, then the second press.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(QString::fromStdString(editor->text()), QStringLiteral("aTAKEb"));
    QCOMPARE(editor->currentPos(), 1L);
    QVERIFY(editor->hasFocus());
    QCOMPARE(appContext().commands.record(2).usageCount, 0);  // only the popup counts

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
    window_->control<QPlainTextEdit>("编辑框1")->setPlainText("old");
    editor->setDocumentText(text.toStdString());
    const long pos = editor->positionFromLine(line) + 1;
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      QPoint(editor->send(2164, 0, pos), editor->send(2165, 0, pos) + 2));
    QCOMPARE(editor->lineFromPosition(editor->currentPos()), line);
    QCOMPARE(helpBox(), help);
}

void CommandTreeTest::switchingEngineSavesCountsAndReloads() {
    appContext().commands.record(3).usageCount = 7;
    QTest::keyClicks(window_->editor(), "g");
    auto* popup = window_->control<QListWidget>("列表框");
    QVERIFY(popup->isVisible());
    auto* sky = window_->control<QRadioButton>("单选框2");
    sky->click();
    QVERIFY(!popup->isVisible());  // its items named records of the table left behind
    QVERIFY(sky->isChecked());
    QCOMPARE(appContext().engineKind, 3);
    QCOMPARE(appContext().config().readValue("ml", "m2"), std::string("3"));
    QCOMPARE(appContext().commands.count(), 1);
    QCOMPARE(tree()->topLevelItem(4)->childCount(), 1);
    QCOMPARE(tree()->topLevelItem(4)->child(0)->text(0), QStringLiteral("天"));
    QVERIFY(QFile::exists(home_.filePath("data22")));  // blue's counts were kept

    window_->control<QRadioButton>("单选框3")->click();
    QCOMPARE(appContext().engineKind, 2);
    QCOMPARE(appContext().commands.record(3).usageCount, 7);
    QCOMPARE(tree()->topLevelItem(4)->childCount(), 3);
}

void CommandTreeTest::noSwitchWhileAConversionReadsTheTable() {
    appContext().conversionRunning = true;
    window_->control<QRadioButton>("单选框2")->click();
    appContext().conversionRunning = false;
    QCOMPARE(appContext().engineKind, 2);
    QCOMPARE(appContext().commands.count(), 3);
    QVERIFY(window_->control<QRadioButton>("单选框3")->isChecked());
}

void CommandTreeTest::threeKIsNotOffered() {
    window_->control<QRadioButton>("单选框1")->click();
    QCOMPARE(MessageBoxScript::shown(), QStringList{"暂不支持3K"});
    for (const char* name : {"单选框1", "单选框2", "单选框3"})
        QVERIFY(!window_->control<QRadioButton>(name)->isChecked());
    QCOMPARE(appContext().engineKind, 2);
    QCOMPARE(appContext().commands.count(), 3);
    QCOMPARE(appContext().config().readValue("ml", "m2"), std::string());
}

// "mm" names the password of the data files: the start-up load and the engine switch use it.
void CommandTreeTest::dataFilesOpenWithTheConfiguredPassword() {
    window_.reset();
    const std::string password = "\xc3\xdc\xc2\xeb-2";  // 密码-2, as stored in GBK
    QVERIFY(appContext().config().writeValue("ml", "mm", password));
    QVERIFY(writeFile(home_.filePath("data2"), dataFile({{"GWP", "GIVE", kGive, ""}}, password)));
    QVERIFY(writeFile(home_.filePath("data3"), dataFile({{"SKY", "SKYCMD", "\xcc\xec", ""}}, password)));
    window_ = std::make_unique<MainWindow>();
    QVERIFY(startUp(*window_, {}));
    QCOMPARE(appContext().commands.count(), 1);
    QCOMPARE(appContext().commands.record(1).keyword, std::string("GIVE"));
    window_->control<QRadioButton>("单选框2")->click();
    QCOMPARE(appContext().commands.count(), 1);
    QCOMPARE(appContext().commands.record(1).keyword, std::string("SKYCMD"));
}

void CommandTreeTest::inputSortingBoxKeepsItsState() {
    auto* box = window_->control<QCheckBox>("选择框3");
    QVERIFY(!box->isChecked());  // no "px" yet
    box->click();
    QCOMPARE(appContext().config().readValue("ml", "px"), std::string("1"));
    window_.reset();
    window_ = std::make_unique<MainWindow>();
    QVERIFY(startUp(*window_, {}));
    QVERIFY(window_->control<QCheckBox>("选择框3")->isChecked());
    window_->control<QCheckBox>("选择框3")->click();
    QCOMPARE(appContext().config().readValue("ml", "px"), std::string("0"));
}

QTEST_MAIN(CommandTreeTest)
#include "command_tree_test.moc"
