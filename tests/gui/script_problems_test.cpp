// The script's problems in the real main window: squiggles, the "问题" page, F8, hover, and the
// model kept in step with typing.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "common/qt/tab_panel.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"
#include "editing/span_changes.h"
#include "script/command_catalog.h"
#include "script/qt/problems_controller.h"
#include "script/qt/script_analysis.h"
#include "script/tree_index.h"
#include "server/qt/name_help_controller.h"
#include "server/qt/server_data_watch.h"
#include "server/server_data.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

using Base = QsciScintillaBase;

// GBK: 给予 (GIVE's Chinese name), 测试 (label text).
const std::string kGive = "\xb8\xf8\xd3\xe8";
const std::string kTest = "\xb2\xe2\xca\xd4";

CommandTable sampleTable() {
    CommandTable table;
    table.records().push_back({"GY", "GIVE", kGive, "give an item", 0, "action", ""});
    table.records().push_back({"GB", "CLOSE", "", "", 0, "action", ""});
    table.records().push_back({"GOTO", "GOTO", "", "", 0, "action", ""});
    table.records().push_back({"CL", "CHECKLEVEL", "", "", 0, "condition", ""});
    return table;
}

// Every problem code of the list, in order.
QStringList codes(const std::vector<Diagnostic>& ds) {
    QStringList out;
    for (const Diagnostic& d : ds) out << QString::fromStdString(d.code);
    return out;
}

}  // namespace

class ScriptProblemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void squigglesAndPageShowTheProblems();
    void typingFixesAndBreaksLabels();
    void modelFollowsEveryKindOfEdit();
    void changesDuringABuildAreKept();
    void theModelOfAGbkFileIsItsBytes();
    void f8StepsThroughProblemsRoundTheEnds();
    void clickingARowGoesToTheProblem();
    void hoverShowsTheMessageOrTheCommandHelp();
    void globalScriptsHaveNoUnusedLabels();
    void filesOfTheServerTreeCount();
    void theTreesSettingsDecideWhatCounts();
    void theTreesEngineDecidesWhichWordsAreKnown();
    void aListGetsTheListChecksOfItsTree();
    void squigglesAreDrawnWhereTheScriptIsShown();
    void namesTheServerLacksAreShownAndFollowItsData();
    void theServersNamesAreOfferedExplainedAndOpened();
    void aScriptOpenedAtStartUpIsCheckedAgainstItsServer();

private:
    void load(const std::string& gbk, const QString& name = {});
    void showPage(bool shown);
    void typeAt(long pos, const QString& text);
    int indicatorAt(long pos) const;  // 0 none, else 1 + severity
    long posOf(int line, int column = 0) const { return editor()->positionFromLine(line) + column; }
    QStringList pageTexts() const;
    void waitIdle() { QTRY_VERIFY(analysis()->model() && !analysis()->busy()); }
    std::vector<Diagnostic> freshProblems() const;
    // The squiggles of each severity, as the editor holds them, against those the problems ask for.
    QString squiggleMismatch(const std::vector<Diagnostic>& problems) const;

    EditorControl* editor() const { return window_->editor(); }
    ScriptAnalysis* analysis() const { return window_->findChild<ScriptAnalysis*>("scriptAnalysis"); }
    ProblemsController* problems() const { return window_->findChild<ProblemsController*>("problems"); }
    QListWidget* page() const { return window_->findChild<QListWidget*>(QStringLiteral("问题列表")); }

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
    int files_ = 0;
};

void ScriptProblemsTest::initTestCase() {
    QVERIFY(home_.isValid());
    test::useTestHome(home_);
}

void ScriptProblemsTest::init() {
    MessageBoxScript::clear();
    QVERIFY(
        test::startWindow(window_, {.afterStartUp = [this] { window_->commands()->table() = sampleTable(); },
                                    .focusEditor = true}));
    QVERIFY(analysis());
    QVERIFY(problems());
    QVERIFY(page());
    showPage(true);
}

void ScriptProblemsTest::showPage(bool shown) {
    auto* panel = window_->control<TabPanel>("选择夹2");
    QWidget* problemsPage = page()->parentWidget();
    if (shown) panel->setCurrentWidget(problemsPage);
    else panel->setCurrentIndex(panel->indexOf(problemsPage) == 0 ? 1 : 0);
}

void ScriptProblemsTest::cleanup() { window_.reset(); }

void ScriptProblemsTest::load(const std::string& gbk, const QString& name) {
    const QString file = name.isEmpty() ? QStringLiteral("p%1.txt").arg(++files_) : name;
    const QString path = test::writeHomeFile(home_, file, gbk);
    QVERIFY(!path.isEmpty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
    waitIdle();
}

void ScriptProblemsTest::typeAt(long pos, const QString& text) {
    editor()->gotoPos(pos);
    QTest::keyClicks(editor(), text);
}

int ScriptProblemsTest::indicatorAt(long pos) const {
    for (int i = 0; i < 3; ++i)
        if (editor()->send(Base::SCI_INDICATORVALUEAT, sci::kErrorIndicator + i, pos)) return i + 1;
    return 0;
}

QStringList ScriptProblemsTest::pageTexts() const {
    QStringList out;
    for (int i = 0; i < page()->count(); ++i) out << page()->item(i)->text();
    return out;
}

std::vector<Diagnostic> ScriptProblemsTest::freshProblems() const {
    const CommandCatalog catalog = CommandCatalog::fromTable(window_->commands()->table());
    const ScriptModel model(toGbk(editor()->text()));
    return diagnoseScript(model, LabelScope(), &catalog);
}

QString ScriptProblemsTest::squiggleMismatch(const std::vector<Diagnostic>& problems) const {
    const long length = editor()->length();
    auto at = [this](int line, int column) {
        const long start = editor()->positionFromLine(line), end = editor()->lineEndPosition(line);
        const long pos =
            editor()->send(Base::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), column);
        return column <= 0 ? start : pos <= start || pos > end ? end : pos;
    };
    for (int i = 0; i < 3; ++i) {
        std::vector<Span> wanted;
        for (const Diagnostic& d : problems) {
            if (static_cast<int>(d.severity) != i) continue;
            const long from = at(d.line, d.column);
            long to = at(d.line, d.column + std::max(1, d.length));
            if (to <= from) to = std::min(from + 1, length);
            wanted.push_back({from, to});
        }
        std::vector<Span> held;
        const unsigned long indicator = static_cast<unsigned long>(sci::kErrorIndicator + i);
        for (long pos = 0; pos < length;) {
            long end = editor()->send(Base::SCI_INDICATOREND, indicator, pos);
            if (end <= pos) end = length;
            if (editor()->send(Base::SCI_INDICATORVALUEAT, indicator, pos)) held.push_back({pos, end});
            pos = end;
        }
        const SpanChanges diff = spanChanges(held, wanted);
        if (!diff.clear.empty() || !diff.mark.empty())
            return QStringLiteral("severity %1: %2 spans too many, %3 missing")
                .arg(i)
                .arg(diff.clear.size())
                .arg(diff.mark.size());
    }
    return {};
}

void ScriptProblemsTest::squigglesAndPageShowTheProblems() {
    // With another page in front only the page's title counts; its rows are made when it shows.
    showPage(false);
    load("[@main]\r\n#IF\r\nCHECKLEVEL 10\r\n#ACT\r\nGOTO @MIAN\r\nFROB 1\r\n[@spare]\r\n#SAY\r\n" + kTest +
         " <ok/@main>\r\n");
    // Error under the misspelt label, warning under the unknown word, note under the unused label.
    QTRY_COMPARE(indicatorAt(posOf(4, 6)), 1);
    QCOMPARE(indicatorAt(posOf(4, 2)), 0);
    QCOMPARE(indicatorAt(posOf(5, 1)), 2);
    QCOMPARE(indicatorAt(posOf(6, 2)), 3);
    QCOMPARE(indicatorAt(posOf(0, 2)), 0);
    auto* panel = window_->control<TabPanel>("选择夹2");
    QTRY_COMPARE(panel->tabText(panel->indexOf(page()->parentWidget())), QStringLiteral("问题 (3)"));
    QCOMPARE(page()->count(), 0);
    showPage(true);
    const QStringList rows = pageTexts();
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].startsWith(QStringLiteral("5 行 6 列  错误: 标签 @MIAN 不存在 [undefined-label]")),
             qPrintable(rows[0]));
    QVERIFY(rows[1].contains(QStringLiteral("[unknown-command]")));
    QVERIFY(rows[2].contains(QStringLiteral("[unused-label]")));
    QCOMPARE(panel->tabText(panel->indexOf(page()->parentWidget())), QStringLiteral("问题 (3)"));
}

void ScriptProblemsTest::typingFixesAndBreaksLabels() {
    // A label defined 200 lines below its reference: fixing the reference's spelling clears the
    // problem, breaking the definition brings it back, with no save in between.
    std::string text = "[@main]\r\n#ACT\r\nGOTO @FA\r\n";
    for (int i = 0; i < 200; ++i) text += ";" + std::to_string(i) + "\r\n";
    text += "[@FAR]\r\n#ACT\r\nGOTO @main\r\n";
    load(text);
    QCOMPARE(codes(analysis()->problems()), QStringList({"undefined-label", "unused-label"}));
    typeAt(posOf(2, 8), QStringLiteral("R"));
    QTRY_VERIFY(analysis()->problems().empty());
    QTRY_COMPARE(page()->count(), 0);
    QCOMPARE(indicatorAt(posOf(2, 6)), 0);
    typeAt(posOf(203, 5), QStringLiteral("X"));  // [@FARX]
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"undefined-label", "unused-label"}));
    QTRY_COMPARE(indicatorAt(posOf(2, 6)), 1);
    QTRY_COMPARE(page()->count(), 2);
}

void ScriptProblemsTest::modelFollowsEveryKindOfEdit() {
    // Insertions and deletions of every shape (CR LF split and joined, lone CR, double-byte
    // characters, whole segments, undo) leave the same problems as a fresh parse of the text.
    load("[@main]\r\n#IF\r\nCHECKLEVEL 1\r\n#ACT\r\nGIVE " + kGive +
         " 1\r\nGOTO @next\r\n[@next]\r\n#SAY\r\n" + kTest + "<x/@main>\r\n");
    struct Edit {
        const char* name;
        std::function<void(EditorControl*)> run;
    };
    const std::vector<Edit> edits = {
        {"split a CR LF", [](EditorControl* e) { e->insertTextAt(e->positionFromLine(1) - 1, "x"); }},
        {"join the split back", [](EditorControl* e) { e->undo(); }},
        {"lone CR", [](EditorControl* e) { e->insertTextAt(e->positionFromLine(2), "\r"); }},
        {"LF after the lone CR", [](EditorControl* e) { e->insertTextAt(e->positionFromLine(3), "\n"); }},
        {"double-byte text",
         [](EditorControl* e) { e->insertTextAt(e->positionFromLine(4) + 2, "给予[@中文]\r\n"); }},
        {"delete a label line",
         [](EditorControl* e) {
             const long from = e->positionFromLine(0);
             e->setSel(from, e->positionFromLine(1));
             e->removeSelectedText();
         }},
        {"new segment",
         [](EditorControl* e) { e->insertTextAt(e->length(), "\r\n[@main]\r\n#ACT\r\nFROB\r\n"); }},
        {"delete across segments",
         [](EditorControl* e) {
             e->setSel(e->positionFromLine(3) + 1, e->positionFromLine(8) + 2);
             e->removeSelectedText();
         }},
        {"undo it", [](EditorControl* e) { e->undo(); }},
        {"silence the file",
         [](EditorControl* e) { e->insertTextAt(0, ";mirscript-disable unknown-command\r\n"); }},
        {"unsilence", [](EditorControl* e) { e->undo(); }},
    };
    for (const Edit& edit : edits) {
        edit.run(editor());
        waitIdle();
        QTRY_VERIFY2(analysis()->problems() == freshProblems(), edit.name);
        QCOMPARE(QString::fromStdString(analysis()->model()->text()),
                 QString::fromStdString(toGbk(editor()->text())));
        // Squiggles are changed where they differ, not drawn anew: none may be left over or missed.
        QTRY_COMPARE(squiggleMismatch(freshProblems()), QString());
    }
    // Random typing and deleting, each step compared.
    QRandomGenerator random(15);
    const QStringList pieces = {"\r\n", "[@a]", "GOTO @a", "#IF", "#ACT", "<b/@a>", "给", "x", "\r", "\n"};
    for (int i = 0; i < 120; ++i) {
        const long len = editor()->length();
        if (random.bounded(3) == 0 && len > 0) {
            long from = random.bounded(static_cast<int>(len));
            from = editor()->send(Base::SCI_POSITIONBEFORE, from + 1);
            const long to = std::min(len, from + 1 + random.bounded(6));
            editor()->setSel(from, editor()->send(Base::SCI_POSITIONAFTER, to - 1));
            editor()->removeSelectedText();
        } else {
            long at = editor()->send(Base::SCI_POSITIONBEFORE, random.bounded(static_cast<int>(len) + 1));
            editor()->insertTextAt(at, pieces[random.bounded(pieces.size())].toStdString());
        }
    }
    waitIdle();
    QCOMPARE(QString::fromStdString(analysis()->model()->text()),
             QString::fromStdString(toGbk(editor()->text())));
    QVERIFY(analysis()->problems() == freshProblems());
    QTRY_COMPARE(squiggleMismatch(freshProblems()), QString());
}

void ScriptProblemsTest::changesDuringABuildAreKept() {
    // Typed while the worker still reads a long script: the changes reach the model it brings.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "[@s" + std::to_string(i) + "]\r\n#ACT\r\nGOTO @s" + std::to_string(i + 1) + "\r\n";
    const QString path = test::writeHomeFile(home_, QStringLiteral("long.txt"), text);
    QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
    editor()->insertTextAt(posOf(2, 9), "x");                // GOTO @s1x: undefined
    editor()->insertTextAt(0, "[@s1x]\r\n");                 // and now defined
    editor()->insertTextAt(editor()->length(), "FROB\r\n");  // an unknown command at the end
    waitIdle();
    QCOMPARE(QString::fromStdString(analysis()->model()->text()),
             QString::fromStdString(toGbk(editor()->text())));
    QVERIFY(analysis()->problems() == freshProblems());
}

void ScriptProblemsTest::theModelOfAGbkFileIsItsBytes() {
    // A file read as GBK hands the model its own bytes: they must be what encoding the editor's
    // text gives, for bytes no character stands for too (0x80, a user-defined character, a lead
    // byte without its trail, 0xFF, a zero byte). Read as anything else, the model holds the
    // text encoded, not the file.
    const std::string bytes =
        std::string("[@main]\r\n#SAY\r\n\x80 \xaa\xa1 \x81\r\n\xff\0x ", 27) + kTest + "\r\n";
    load(bytes);
    QVERIFY(toGbk(editor()->text()) == bytes);
    QVERIFY(analysis()->model()->text() == bytes);
    std::string left;
    QVERIFY(!editor()->takeLoadedGbk(left));  // taken by the model, not kept beside it
    QVERIFY(window_->documents()->reopenCurrentAs(TextEncoding::Utf8));
    waitIdle();
    QVERIFY(analysis()->model()->text() == toGbk(editor()->text()));
    QVERIFY(analysis()->model()->text() != bytes);
    typeAt(posOf(1), QStringLiteral(";"));
    waitIdle();
    QVERIFY(analysis()->model()->text() == toGbk(editor()->text()));
    // Bytes handed to the editor with its text last only until the text changes.
    editor()->setDocumentText(toUtf8(bytes), bytes);
    editor()->insertTextAt(0, ";");
    QVERIFY(!editor()->takeLoadedGbk(left));
    waitIdle();
    QVERIFY(analysis()->model()->text() == toGbk(editor()->text()));
}

void ScriptProblemsTest::f8StepsThroughProblemsRoundTheEnds() {
    load("[@main]\r\n#ACT\r\nGOTO @A1\r\n;\r\nGOTO @A2\r\n;\r\nGOTO @A3\r\n");
    editor()->gotoPos(0);
    QTest::keyClick(editor(), Qt::Key_F8);
    QCOMPARE(editor()->currentPos(), posOf(2, 5));
    QTest::keyClick(editor(), Qt::Key_F8);
    QCOMPARE(editor()->currentPos(), posOf(4, 5));
    QTest::keyClick(editor(), Qt::Key_F8);
    QTest::keyClick(editor(), Qt::Key_F8);  // round the end to the first
    QCOMPARE(editor()->currentPos(), posOf(2, 5));
    QTest::keyClick(editor(), Qt::Key_F8, Qt::ShiftModifier);  // and back round the start
    QCOMPARE(editor()->currentPos(), posOf(6, 5));
    QTest::keyClick(editor(), Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(editor()->currentPos(), posOf(4, 5));
    QCOMPARE(editor()->text().substr(0, 7), std::string("[@main]"));  // F8 typed nothing
}

void ScriptProblemsTest::clickingARowGoesToTheProblem() {
    // Double-byte characters before the problem: columns are characters, the caret a byte offset.
    load("[@main]\r\n#ACT\r\nGIVE " + kGive + " 1\r\n#SAY\r\n" + kTest + " " + kTest + "<ok\r\n");
    QTRY_COMPARE(page()->count(), 1);
    QVERIFY2(page()->item(0)->text().contains(QStringLiteral("[unbalanced-tag]")),
             qPrintable(page()->item(0)->text()));
    const QRect rect = page()->visualItemRect(page()->item(0));
    QTest::mouseClick(page()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(editor()->currentPos(), posOf(4, 13));  // 测试 测试: five characters, thirteen UTF-8 bytes
}

void ScriptProblemsTest::hoverShowsTheMessageOrTheCommandHelp() {
    load("[@main]\r\n#ACT\r\nGIVE x\r\nGOTO @nowhere\r\n");
    emit editor()->SCN_DWELLSTART(static_cast<int>(posOf(3, 8)), 5, 5);
    QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("标签 @NOWHERE 不存在")),
                 qPrintable(QToolTip::text()));
    emit editor()->SCN_DWELLEND(0, 0, 0);
    QTRY_VERIFY(!QToolTip::isVisible());
    emit editor()->SCN_DWELLSTART(static_cast<int>(posOf(2, 2)), 5, 5);
    QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("give an item")), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QString::fromStdString(toUtf8(kGive))));
}

void ScriptProblemsTest::globalScriptsHaveNoUnusedLabels() {
    const std::string text = "[@main]\r\n#ACT\r\nGOTO @main\r\n[@OnKill]\r\n#ACT\r\nGIVE x\r\n";
    load(text);
    QCOMPARE(codes(analysis()->problems()), QStringList({"unused-label"}));
    load(text, QStringLiteral("QFunction-0.txt"));
    QTRY_VERIFY(analysis()->model() && !analysis()->busy() && analysis()->problems().empty());
}

void ScriptProblemsTest::filesOfTheServerTreeCount() {
    // A called file's button goes to a label of its caller, and the caller's call goes to the
    // called file: on its own each file looks broken, within the server's tree neither is.
    const QString root = home_.filePath(QStringLiteral("server"));
    const QString envir = root + QStringLiteral("/Mir200/Envir/");
    QVERIFY(QDir().mkpath(envir + QStringLiteral("Market_Def")) &&
            QDir().mkpath(envir + QStringLiteral("QuestDiary/sub")));
    const std::string caller =
        "[@main]\r\n#ACT\r\n#CALL [sub\\b.txt] @entry\r\nGOTO @fromcaller\r\n[@fromcaller]\r\n#SAY\r\nok\r\n";
    QVERIFY(!test::writeHomeFile(home_, "server/Mir200/Envir/Market_Def/a-3.txt", caller).isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "server/Mir200/Envir/QuestDiary/sub/b.txt",
                                 "[@entry]\r\n#SAY\r\n<ok/@fromcaller>\r\n")
                 .isEmpty());
    auto open = [this](const QString& path) {
        QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
        waitIdle();
    };
    open(envir + QStringLiteral("QuestDiary/sub/b.txt"));
    QCOMPARE(codes(analysis()->problems()), QStringList({"unused-label", "undefined-label"}));  // no tree yet

    window_->serverRoot()->setPath(root.toStdString());
    open(envir + QStringLiteral("QuestDiary/sub/b.txt"));
    QTRY_COMPARE(codes(analysis()->problems()), QStringList());
    open(envir + QStringLiteral("Market_Def/a-3.txt"));
    QTRY_COMPARE(codes(analysis()->problems()), QStringList());
    // A call typed to a file the tree does not have, and the caller's own label deleted in the
    // editor (the file on disk still has it): both show as the user types.
    editor()->insertTextAt(posOf(2), "#CALL [sub\\gone.txt] @x\r\n");
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"missing-file"}));
    editor()->send(Base::SCI_DELETERANGE, static_cast<unsigned long>(posOf(5)), posOf(6) - posOf(5));
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"missing-file", "undefined-label"}));
}

void ScriptProblemsTest::theTreesSettingsDecideWhatCounts() {
    // The same file, the same problems as check gives it: the tree's mirscript.toml switches
    // codes off, changes levels, and leaves paths out; a file outside the tree keeps the defaults.
    const QString root = home_.filePath(QStringLiteral("policy"));
    const QString envir = root + QStringLiteral("/Mir200/Envir/");
    QVERIFY(QDir().mkpath(envir + QStringLiteral("Market_Def/old")));
    const std::string text = "[@main]\r\n#ACT\r\nGOTO @nowhere\r\n[@spare]\r\n#SAY\r\nhi\r\n";
    QVERIFY(!test::writeHomeFile(home_, "policy/Mir200/Envir/Market_Def/a-3.txt", text).isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "policy/Mir200/Envir/Market_Def/old/b-3.txt", text).isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "policy/Mir200/Envir/mirscript.toml",
                                 "disable = [\"unused-label\"]\nexclude = [\"Market_Def/old/**\"]\n"
                                 "[severity]\nundefined-label = \"warning\"\n")
                 .isEmpty());
    window_->serverRoot()->setPath(root.toStdString());
    auto open = [this](const QString& path) {
        QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
        waitIdle();
    };
    open(envir + QStringLiteral("Market_Def/a-3.txt"));
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"undefined-label"}));
    QCOMPARE(analysis()->problems().front().severity, Severity::Warning);
    open(envir + QStringLiteral("Market_Def/old/b-3.txt"));
    QTRY_VERIFY(analysis()->model() && !analysis()->busy() && analysis()->problems().empty());
    window_->serverRoot()->setPath({});
    load(text);
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"undefined-label", "unused-label"}));
}

void ScriptProblemsTest::theTreesEngineDecidesWhichWordsAreKnown() {
    // SENDMSG is no word of the editor's table, but one of the GOM engine's: a tree that names
    // that engine in its settings, or shows it by its controller, accepts it as check does. A file
    // outside any tree is checked with the editor's table.
    auto unknown = [this] {
        QStringList words;
        for (const Diagnostic& d : analysis()->problems())
            if (d.code == "unknown-command") words << QString::fromStdString(d.message);
        return words;
    };
    const std::string text = "[@main]\r\n#ACT\r\nSENDMSG 0 hi\r\nFROB\r\n";
    QVERIFY(QDir().mkpath(home_.filePath(QStringLiteral("profiles"))));
    QVERIFY(
        !test::writeHomeFile(home_, QStringLiteral("profiles/profiles.tsv"),
                             "name\taliases\teditor_engine\tnegation\tlabel_parameters\tblocks\tautorun\t"
                             "markers\tdescription\ngom\tblue\t2\tno\tno\tyes\tyes\tGameOfMir*.exe\tGOM\n")
             .isEmpty());
    QVERIFY(!test::writeHomeFile(
                 home_, QStringLiteral("profiles/gom.tsv"),
                 "keyword\tkind\tsignature\tsource\nSENDMSG\taction\t类型:number 内容:text...\tt\n")
                 .isEmpty());
    struct Row {
        const char* tree;
        const char* file;  // below the server root
        const char* content;
        bool rooted;  // the browser's server root is the tree; else the file's own Envir decides
    } rows[] = {
        {"named", "Mir200/Envir/mirscript.toml", "engine = \"gom\"\n", true},
        {"shown", "GameOfMir\xe5\xbc\x95\xe6\x93\x8e.exe", "", true},
        {"unrooted", "GameOfMir\xe5\xbc\x95\xe6\x93\x8e.exe", "", false},
    };
    for (const Row& row : rows) {
        const QString root = home_.filePath(QString::fromUtf8(row.tree));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Mir200/Envir/Market_Def")));
        QVERIFY(!test::writeHomeFile(home_, QString::fromUtf8(row.tree) + "/" + QString::fromUtf8(row.file),
                                     row.content)
                     .isEmpty());
        QVERIFY(!test::writeHomeFile(home_, QString::fromUtf8(row.tree) + "/Mir200/Envir/Market_Def/a-3.txt",
                                     text)
                     .isEmpty());
        window_->serverRoot()->setPath(row.rooted ? root.toStdString() : std::string());
        QVERIFY(window_->documents()->loadFileIntoCurrent(
            (root + QStringLiteral("/Mir200/Envir/Market_Def/a-3.txt")).toStdString()));
        QTRY_VERIFY2(unknown().size() == 1 && unknown().front().contains(QStringLiteral("FROB")),
                     qPrintable(row.tree + (": " + unknown().join(QStringLiteral(" | ")))));
    }
    window_->serverRoot()->setPath({});
    load(text);
    QTRY_COMPARE(unknown().size(), 2);
    QVERIFY(QDir(home_.filePath(QStringLiteral("profiles"))).removeRecursively());
}

void ScriptProblemsTest::aListGetsTheListChecksOfItsTree() {
    // Merchant.txt is no script: its lines are NPCs whose script files must exist. The editor
    // shows what the check of the saved tree shows, and follows the typing.
    const QString root = home_.filePath(QStringLiteral("lists"));
    const QString envir = root + QStringLiteral("/Mir200/Envir/");
    QVERIFY(QDir().mkpath(envir + QStringLiteral("Market_Def")));
    QVERIFY(
        !test::writeHomeFile(home_, "lists/Mir200/Envir/Market_Def/good-3.txt", "[@main]\r\n#SAY\r\nhi\r\n")
             .isEmpty());
    const std::string list = ";name map x y\r\ngood 3 330 330 Good 0 1\r\ngone 3 331 331 Gone 0 1\r\n";
    QVERIFY(!test::writeHomeFile(home_, "lists/Mir200/Envir/Merchant.txt", list).isEmpty());
    window_->serverRoot()->setPath(root.toStdString());
    QVERIFY(
        window_->documents()->loadFileIntoCurrent((envir + QStringLiteral("Merchant.txt")).toStdString()));

    const CommandCatalog catalog = CommandCatalog::fromTable(window_->commands()->table());
    TreeIndex tree(&catalog);
    tree.build(envir.toStdString());
    const int index = tree.findList((envir + QStringLiteral("Merchant.txt")).toStdString());
    QVERIFY(index >= 0);
    const std::vector<Diagnostic> checked = tree.diagnoseList(index);
    QCOMPARE(codes(checked), QStringList({"missing-file"}));
    QCOMPARE(checked.front().line, 2);
    QTRY_VERIFY(analysis()->model() && !analysis()->busy() && analysis()->problems() == checked);
    QTRY_COMPARE(page()->count(), 1);
    QVERIFY(pageTexts().front().contains(QStringLiteral("gone-3.txt")));
    QTRY_COMPARE(squiggleMismatch(checked), QString());

    // Typing: a line naming another missing script, then the missing one renamed to the good one.
    editor()->insertTextAt(posOf(3), "more 3 1 1 More 0 1\r\n");
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"missing-file", "missing-file"}));
    QCOMPARE(analysis()->problems().back().line, 3);
    editor()->send(Base::SCI_SETSEL, static_cast<unsigned long>(posOf(2)), posOf(2, 4));
    editor()->replaceSelectedText("good");
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"missing-file"}));
    QCOMPARE(analysis()->problems().front().line, 3);
    QTRY_COMPARE(page()->count(), 1);
}

void ScriptProblemsTest::squigglesAreDrawnWhereTheScriptIsShown() {
    // A problem far below the screen is known at once but drawn only when scrolled to, and one
    // made there while it is off screen is drawn as it comes into view.
    std::string text = "[@main]\r\n#ACT\r\nGOTO @main\r\n";
    for (int i = 0; i < 3000; ++i) text += ";" + std::to_string(i) + "\r\n";
    text += "[@far]\r\n#ACT\r\nGOTO @NOWHERE\r\nGOTO @main\r\n";
    load(text);
    const int farLine = 3003 + 2;
    QCOMPARE(codes(analysis()->problems()), QStringList({"unused-label", "undefined-label"}));
    QCOMPARE(indicatorAt(posOf(farLine, 6)), 0);
    editor()->insertTextAt(posOf(farLine + 1, 6), "X");  // GOTO @Xmain: a second problem down there
    QTRY_COMPARE(codes(analysis()->problems()),
                 QStringList({"unused-label", "undefined-label", "undefined-label"}));
    QCOMPARE(indicatorAt(posOf(farLine + 1, 6)), 0);
    editor()->lineScroll(0, farLine - editor()->firstVisibleLine());
    QTRY_COMPARE(indicatorAt(posOf(farLine, 6)), 1);
    QCOMPARE(indicatorAt(posOf(farLine + 1, 6)), 1);
    QCOMPARE(indicatorAt(posOf(3003, 2)), 3);  // the unused [@far]
}

QTEST_MAIN(ScriptProblemsTest)
#include "script_problems_test.moc"

void ScriptProblemsTest::namesTheServerLacksAreShownAndFollowItsData() {
    // A script of a tree that ships its item list and MapInfo.txt: an item and a map the server
    // lacks are squiggled and listed as `check` reports them, and a change of the item list on
    // disk is read again without reopening the script.
    const std::string potion = "\xBD\xF0\xB4\xB4\xD2\xA9", dragon = "\xCD\xC0\xC1\xFA";  // 金创药, 屠龙
    window_->commands()->table().records().push_back(
        {"", "TAKE", "", "", 0, "action", "\xCE\xEF\xC6\xB7\xC3\xFB:item \xCA\xFD\xC1\xBF:number"});
    window_->commands()->table().records().push_back(
        {"", "MAPMOVE", "", "", 0, "action", "\xB5\xD8\xCD\xBC\xBA\xC5:map X:number Y:number"});
    for (const char* folder : {"data/Mir200/Envir/Market_Def", "data/Mud2/DB"})
        QVERIFY(QDir().mkpath(home_.filePath(QString::fromLatin1(folder))));
    QVERIFY(!test::writeHomeFile(home_, "data/Mir200/Envir/MapInfo.txt", "[0 x]\r\n").isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "data/Mud2/DB/stditems.txt", "1;" + potion + ";0;\r\n").isEmpty());
    const QString script = test::writeHomeFile(home_, "data/Mir200/Envir/Market_Def/s-3.txt",
                                               "[@main]\r\n#ACT\r\nTAKE " + potion + " 1\r\nTAKE " + dragon +
                                                   " 1\r\nMAPMOVE 0 1 1\r\nMAPMOVE 9999 1 1\r\n");
    QVERIFY(!script.isEmpty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(script.toStdString()));

    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"unknown-item", "unknown-map"}));
    QCOMPARE(analysis()->problems().front().line, 3);
    QCOMPARE(analysis()->problems().back().line, 5);
    QTRY_VERIFY(indicatorAt(posOf(3, 6)) != 0);
    QVERIFY(indicatorAt(posOf(2, 6)) == 0);
    QTRY_COMPARE(page()->count(), 2);
    QVERIFY2(pageTexts().front().contains(QStringLiteral("屠龙")), qPrintable(pageTexts().front()));

    // The item list gains the name: the squiggle goes with no edit of the script.
    QVERIFY(!test::writeHomeFile(home_, "data/Mud2/DB/stditems.txt",
                                 "1;" + potion + ";0;\r\n2;" + dragon + ";5;\r\n")
                 .isEmpty());
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"unknown-map"}));
    QTRY_COMPARE(indicatorAt(posOf(3, 6)), 0);

    // Typing a misspelling is judged at once against the data read.
    editor()->insertTextAt(posOf(4), "TAKE 屠龙刀 1\r\n");
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"unknown-item", "unknown-map"}));
    QCOMPARE(analysis()->problems().front().line, 4);

    // The server's own lists: a MonGen.txt row on a map MapInfo.txt lacks, where check shows it.
    const QString monGen =
        test::writeHomeFile(home_, "data/Mir200/Envir/MonGen.txt",
                            "0 1 1 " + dragon + " 1 1 1\r\nD404 1 1 " + dragon + " 1 1 1\r\n");
    QVERIFY(!monGen.isEmpty());
    auto* watch = window_->findChild<ServerDataWatch*>("serverDataWatch");
    QTRY_VERIFY(watch->data() && !watch->busy() && !watch->data()->monGen().empty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(monGen.toStdString()));
    QTRY_VERIFY(analysis()->model() && !analysis()->busy() &&
                codes(analysis()->problems()).contains("unknown-map"));
    for (const Diagnostic& d : analysis()->problems())
        if (d.code == "unknown-map") QCOMPARE(d.line, 1);

    // A file outside any Envir folder has no server: nothing of the kind is judged.
    load("[@main]\r\n#ACT\r\nTAKE " + dragon + "x 1\r\n");
    QTRY_VERIFY(analysis()->model() && !analysis()->busy() && analysis()->problems().empty());
    QCOMPARE(window_->findChild<ServerDataWatch*>("serverDataWatch")->envir(), std::string());
}

void ScriptProblemsTest::theServersNamesAreOfferedExplainedAndOpened() {
    // In an item parameter the server's items are listed by their initials, most chosen first;
    // hovering a map id tells its title and connections, and F12 on it opens MapInfo.txt there.
    window_->commands()->table().records().push_back(
        {"", "TAKE", "", "", 0, "action", toGbk("物品名:item 数量:number")});
    window_->commands()->table().records().push_back(
        {"", "MAPMOVE", "", "", 0, "action", toGbk("地图号:map X:number Y:number")});
    for (const char* folder : {"names/Mir200/Envir/Market_Def", "names/Mud2/DB"})
        QVERIFY(QDir().mkpath(home_.filePath(QString::fromLatin1(folder))));
    QVERIFY(!test::writeHomeFile(home_, "names/Mir200/Envir/MapInfo.txt",
                                 toGbk("[0 比奇省]\r\n[3 盟重省]\r\n0 10 10 -> 3 20 20\r\n"))
                 .isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "names/Mud2/DB/stditems.txt",
                                 toGbk("1;金创药(小量);0;\r\n2;金创药(中量);0;\r\n3;屠龙;5;\r\n"))
                 .isEmpty());
    const QString script = test::writeHomeFile(home_, "names/Mir200/Envir/Market_Def/n-3.txt",
                                               "[@main]\r\n#ACT\r\n\r\nMAPMOVE 3 1 1\r\n");
    QVERIFY(!script.isEmpty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(script.toStdString()));
    auto* watch = window_->findChild<ServerDataWatch*>("serverDataWatch");
    QTRY_VERIFY(watch->data() && !watch->busy());
    waitIdle();
    auto* names = window_->findChild<NameHelpController*>("nameHelp");
    QVERIFY(names);
    QListWidget* list = names->list();

    typeAt(posOf(2), QStringLiteral("TAKE jcy"));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("金创药(小量)"));
    QTest::keyClick(editor(), Qt::Key_Down);
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCOMPARE(QString::fromStdString(editor()->lineText(2)), QStringLiteral("TAKE 金创药(中量)\r\n"));
    QVERIFY(!list->isVisible());
    const QString uses =
        QString::fromStdString(appContext().baseFolder) + QString::fromLatin1(kNameUseFileName);
    QVERIFY2(QFile::exists(uses), qPrintable(uses));

    // Chosen once, it comes first; a name with other initials is not listed.
    editor()->insertTextAt(editor()->lineEndPosition(2), "\r\n");
    typeAt(posOf(3), QStringLiteral("TAKE j"));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->item(0)->text(), QStringLiteral("金创药(中量)"));
    QCOMPARE(list->count(), 2);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(!list->isVisible());

    // The map id: what MapInfo.txt says of it, and its line there.
    const int mapLine = 4;
    QCOMPARE(QString::fromStdString(editor()->lineText(mapLine)), QStringLiteral("MAPMOVE 3 1 1\r\n"));
    const long onMap = posOf(mapLine, 8);
    // The pointer over the right half of the one-character id: the nearest position is after it.
    const long hovered = onMap + 1;
    const QPoint at(static_cast<int>(editor()->send(Base::SCI_POINTXFROMPOSITION, 0, hovered)),
                    static_cast<int>(editor()->send(Base::SCI_POINTYFROMPOSITION, 0, hovered)));
    emit editor()->SCN_DWELLSTART(static_cast<int>(hovered), at.x(), at.y());
    QTRY_VERIFY2(QToolTip::text().contains(QStringLiteral("盟重省")), qPrintable(QToolTip::text()));
    QVERIFY2(QToolTip::text().contains(QStringLiteral("来自 0")), qPrintable(QToolTip::text()));
    editor()->gotoPos(onMap);
    QTest::keyClick(editor(), Qt::Key_F12);
    QTRY_VERIFY(window_->documents()->path(window_->documents()->current()).ends_with("MapInfo.txt"));
    QTRY_COMPARE(editor()->lineFromPosition(editor()->currentPos()), 1);
}

void ScriptProblemsTest::aScriptOpenedAtStartUpIsCheckedAgainstItsServer() {
    // A file named on the command line is open before the editor's features are: its server's
    // data is read, and the engine its tree shows decides the words, all the same, with no edit
    // or switch of document to set it off.
    const std::string dragon = "\xCD\xC0\xC1\xFA";  // 屠龙
    for (const char* folder : {"boot/Mir200/Envir/Market_Def", "boot/Mud2/DB", "profiles"})
        QVERIFY(QDir().mkpath(home_.filePath(QString::fromLatin1(folder))));
    QVERIFY(!test::writeHomeFile(home_, "boot/Mud2/DB/stditems.txt", "1;x;0;\r\n").isEmpty());
    QVERIFY(!test::writeHomeFile(home_, "boot/GameOfMir.exe", "").isEmpty());
    QVERIFY(
        !test::writeHomeFile(home_, QStringLiteral("profiles/profiles.tsv"),
                             "name\taliases\teditor_engine\tnegation\tlabel_parameters\tblocks\tautorun\t"
                             "markers\tdescription\ngom\tblue\t2\tno\tno\tyes\tyes\tGameOfMir*.exe\tGOM\n")
             .isEmpty());
    QVERIFY(
        !test::writeHomeFile(home_, QStringLiteral("profiles/gom.tsv"),
                             "keyword\tkind\tsignature\tsource\nSENDMSG\taction\t\tt\nTAKE\taction\t\tt\n")
             .isEmpty());
    const QString script =
        test::writeHomeFile(home_, "boot/Mir200/Envir/Market_Def/b-3.txt",
                            "[@main]\r\n#ACT\r\nSENDMSG 0 hi\r\nTAKE " + dragon + " 1\r\n");
    QVERIFY(!script.isEmpty());
    window_.reset();
    QVERIFY(test::startWindow(window_, {.files = {script.toStdString()}, .afterStartUp = [this] {
                                            window_->commands()->table() = sampleTable();
                                            window_->commands()->table().records().push_back(
                                                {"", "TAKE", "", "", 0, "action",
                                                 "\xCE\xEF\xC6\xB7\xC3\xFB:item \xCA\xFD\xC1\xBF:number"});
                                        }}));
    analysis()->rebuild();  // the command words set after the start
    QTRY_COMPARE(codes(analysis()->problems()), QStringList({"unknown-item"}));
    QVERIFY(QDir(home_.filePath(QStringLiteral("profiles"))).removeRecursively());
}
