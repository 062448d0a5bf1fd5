// The script view in the real main window: the segment list as the user scrolls, types and
// clicks, the colours of the lines around the view, and the toolbar's conversion runs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/line_lock.h"
#include "script/qt/conversion_runner.h"
#include "script/qt/script_view_controller.h"
#include "script/qt/segment_list.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

// GBK: 给予 (a command's Chinese name for GIVE), 关闭 (for CLOSE), 测试 (label text).
const std::string kGive = "\xb8\xf8\xd3\xe8";
const std::string kClose = "\xb9\xd8\xb1\xd5";
const std::string kTest = "\xb2\xe2\xca\xd4";

CommandTable sampleTable() {
    CommandTable table;
    table.records().push_back({"GY", "GIVE", kGive, "", 0});
    table.records().push_back({"GB", "CLOSE", kClose, "", 0});
    return table;
}

// A CR LF script of `lines` lines: "; n" filler with the given lines replaced.
std::string script(int lines, const std::vector<std::pair<int, std::string>>& put) {
    std::vector<std::string> text(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) text[static_cast<size_t>(i)] = ";" + std::to_string(i);
    for (const auto& [line, content] : put) text[static_cast<size_t>(line)] = content;
    std::string out;
    for (int i = 0; i < lines; ++i) {
        if (i) out += "\r\n";
        out += text[static_cast<size_t>(i)];
    }
    return out;
}

}  // namespace

// Stands in for the browser: records the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class ScriptViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labelsAppearAsTheUserScrollsAndTypes();
    void editedLabelUpdatesItsEntry();
    void movedLabelGetsItsNewLine();
    void clickingAnEntryScrollsToIt();
    void staleEntryDoesNothing();
    void labelOnTheLastLineNavigates();
    void doubleClickLocksThePreviewWhenTicked();
    void searchSelectsWithoutMoving();
    void emptySearchIsRefused();
    void searchBoxReleaseSelectsAllOrNothing();
    void tidyLeavesExactlyTheDocumentsLabels();
    void operationsKeepLineEndsCaseAndDialog_data();
    void operationsKeepLineEndsCaseAndDialog();
    void stylesFollowTheRules();
    void stylingStaysInTheWindow();
    void tickRefreshesAfterScrollAndSizesTheMargin();
    void conversionKeepsTheViewAndMarksTheDocument();
    void conversionThatChangesNothingLeavesTheDocumentUnmodified();
    void runBlocksEditingAndASecondRun();
    void runHidesThePopupAndRefusedEditsChangeNothing();
    void toChineseOpensOnlyAWebAddressFromTheSetting();
    void anIdleViewStaysIdle();
    void aKeyInALongBlockRepaintsItsLine();
    void editsLeaveTheColoursAFreshPassGives();
    void longRunsArePiecesThatLookTheSame();
    void charactersOutsideGbkAreKeptUnlessTheUserAgrees();

private:
    void load(const std::string& gbk);
    // The editor reports UI updates, which the features follow, when it paints; a change made
    // from outside its own calls is reported from the event queue. Both happen here and now.
    void settle() {
        QCoreApplication::sendPostedEvents();
        editor()->viewport()->repaint();
    }
    void scrollTo(int line);
    QStringList listTexts() const;
    int styleAt(long pos) const {
        return static_cast<int>(editor()->send(QsciScintillaBase::SCI_GETSTYLEAT, pos));
    }
    long posOf(int line, int column = 0) const { return editor()->positionFromLine(line) + column; }
    void clickItem(int row);
    void runAndWait(ConversionRunner::Operation op);

    EditorControl* editor() const { return window_->editor(); }
    QListWidget* list() const { return window_->control<QListWidget>("列表框1"); }
    ScriptViewController* view() const { return window_->findChild<ScriptViewController*>("scriptView"); }
    ConversionRunner* runner() const { return window_->findChild<ConversionRunner*>(); }

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
    int files_ = 0;
};

void ScriptViewTest::initTestCase() {
    QVERIFY(home_.isValid());
    test::useTestHome(home_);
}

void ScriptViewTest::init() {
    MessageBoxScript::clear();
    QVERIFY(
        test::startWindow(window_, {.afterStartUp = [this] { window_->commands()->table() = sampleTable(); },
                                    .focusEditor = true}));
    QVERIFY(view());
}

void ScriptViewTest::cleanup() {
    for (int i = 1; i <= window_->documents()->count(); ++i)
        if (window_->documents()->isModified(i)) MessageBoxScript::push(QMessageBox::No);
    window_->close();
    window_.reset();
}

void ScriptViewTest::load(const std::string& gbk) {
    const QString path = test::writeHomeFile(home_, QStringLiteral("s%1.txt").arg(++files_), gbk);
    QVERIFY(!path.isEmpty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
    settle();
}

void ScriptViewTest::scrollTo(int line) {
    editor()->lineScroll(0, -editor()->lineCount());
    editor()->lineScroll(0, line);
    settle();
}

QStringList ScriptViewTest::listTexts() const {
    QStringList texts;
    for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
    return texts;
}

void ScriptViewTest::clickItem(int row) {
    QListWidgetItem* item = list()->item(row);
    QVERIFY(item);
    list()->scrollToItem(item);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    settle();
}

void ScriptViewTest::runAndWait(ConversionRunner::Operation op) {
    QSignalSpy done(runner(), &ConversionRunner::finished);
    runner()->start(op);
    QVERIFY(done.count() == 1 || done.wait(20000));
}

void ScriptViewTest::labelsAppearAsTheUserScrollsAndTypes() {
    // The script model lists every label at once, in document order, far below the view too.
    load(script(600, {{0, "[@main]"}, {300, "  [@" + kTest + "]"}, {590, "[@end]"}}));
    const QString cn = QString::fromStdString("[@" + toUtf8(kTest) + "]");
    QTRY_COMPARE(listTexts(), (QStringList{"[@main]", cn, "[@end]"}));
    QCOMPARE(itemLine(list()->item(1)), 300);
    scrollTo(290);
    // Typed on the first visible line: it takes its place between the others.
    editor()->setSel(posOf(290), posOf(290));
    QTest::keyClicks(editor(), "[@buy]");
    QTRY_COMPARE(listTexts(), (QStringList{"[@main]", "[@buy];290", cn, "[@end]"}));
    QCOMPARE(itemLine(list()->item(1)), 290);
}

void ScriptViewTest::editedLabelUpdatesItsEntry() {
    load(script(50, {{3, "[@main]"}, {20, "[@buy]"}}));
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@buy]"}));
    editor()->setSel(posOf(3, 2), posOf(3, 6));  // "main"
    QTest::keyClicks(editor(), "sell");
    settle();
    QCOMPARE(listTexts(), (QStringList{"[@sell]", "[@buy]"}));
    QCOMPARE(itemLine(list()->item(0)), 3);
}

void ScriptViewTest::movedLabelGetsItsNewLine() {
    load(script(50, {{3, "[@main]"}, {20, "[@buy]"}}));
    editor()->setSel(0, 0);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClick(editor(), Qt::Key_Return);
    settle();
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@buy]"}));
    QCOMPARE(itemLine(list()->item(0)), 5);
    QCOMPARE(itemLine(list()->item(1)), 22);
}

void ScriptViewTest::clickingAnEntryScrollsToIt() {
    load(script(600, {{0, "[@main]"}, {300, "[@buy]"}}));
    scrollTo(290);
    scrollTo(0);
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@buy]"}));
    clickItem(1);
    QCOMPARE(editor()->firstVisibleLine(), 300);
    QCOMPARE(editor()->currentPos(), editor()->lineEndPosition(300));
}

void ScriptViewTest::staleEntryDoesNothing() {
    load(script(600, {{0, "[@main]"}, {300, "[@buy]"}}));
    scrollTo(290);
    scrollTo(0);
    // Edited where no pass sees it: the entry still says "[@buy]".
    editor()->insertTextAt(posOf(300, 2), "x");
    settle();
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@buy]"}));
    const long caret = editor()->currentPos();
    clickItem(1);
    QCOMPARE(editor()->firstVisibleLine(), 0);
    QCOMPARE(editor()->currentPos(), caret);
}

void ScriptViewTest::labelOnTheLastLineNavigates() {
    load(script(400, {{0, "[@main]"}, {399, "[@last]  "}}));
    scrollTo(390);
    scrollTo(0);
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@last]"}));
    clickItem(1);
    QVERIFY(editor()->firstVisibleLine() > 300);
    QCOMPARE(editor()->currentPos(), editor()->length());
}

void ScriptViewTest::doubleClickLocksThePreviewWhenTicked() {
    load(script(50, {{0, "[@main]"}, {12, "[@buy]"}}));
    QSignalSpy refresh(window_->findChild<LineLock*>(), &LineLock::locked);
    QListWidgetItem* item = list()->item(1);
    const QPoint at = list()->visualItemRect(item).center();
    QCOMPARE(window_->findChild<LineLock*>()->line(), 0);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(window_->findChild<LineLock*>()->line(), 0);
    QCOMPARE(refresh.count(), 0);

    window_->control<QCheckBox>("选择框1")->setChecked(true);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(window_->findChild<LineLock*>()->line(), 12);
    QCOMPARE(refresh.count(), 1);
    QVERIFY(editor()->send(QsciScintillaBase::SCI_MARKERGET, 12) & (1 << sci::kLockedLineMarker));
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_MARKERNEXT, 0, 1 << 1), 12L);
    window_->control<QCheckBox>("选择框1")->setChecked(false);
}

void ScriptViewTest::searchSelectsWithoutMoving() {
    load(script(600, {{0, "[@main]"}, {300, "[@Buy]"}}));
    scrollTo(290);
    scrollTo(0);
    window_->control<QLineEdit>("编辑框3")->setText("bu");
    QTest::mouseClick(window_->control<QPushButton>("按钮3"), Qt::LeftButton);
    QCOMPARE(list()->currentRow(), 1);
    QCOMPARE(editor()->firstVisibleLine(), 0);
    window_->control<QLineEdit>("编辑框3")->setText("nothing");
    QTest::keyClick(window_->control<QLineEdit>("编辑框3"), Qt::Key_Return);
    QCOMPARE(list()->currentRow(), 1);
}

void ScriptViewTest::emptySearchIsRefused() {
    window_->control<QLineEdit>("编辑框3")->clear();
    QTest::mouseClick(window_->control<QPushButton>("按钮3"), Qt::LeftButton);
    QCOMPARE(MessageBoxScript::shown(), QStringList{"欲查找的内容不能为空"});
}

void ScriptViewTest::searchBoxReleaseSelectsAllOrNothing() {
    auto* box = window_->control<QLineEdit>("编辑框3");
    box->setText("main buy");
    box->setSelection(1, 2);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(box->selectedText(), QStringLiteral("main buy"));
    box->deselect();
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::sendPostedEvents();  // the rule runs once the box has handled the release
    QVERIFY(!box->hasSelectedText());
}

void ScriptViewTest::tidyLeavesExactlyTheDocumentsLabels() {
    load(script(10, {{0, "[@old]"}}));
    QCOMPARE(listTexts(), QStringList{"[@old]"});
    load(script(700, {{2, "  [@main]"}, {350, "[@b]"}, {600, "\t[@a]"}, {650, "#IF"}, {651, "check  \t 1"}}));
    scrollTo(200);
    runAndWait(ConversionRunner::Operation::Tidy);
    QCOMPARE(listTexts(), (QStringList{"[@main]", "[@b]", "[@a]"}));
    QCOMPARE(itemLine(list()->item(0)), 2);
    QCOMPARE(itemLine(list()->item(1)), 350);
    QCOMPARE(itemLine(list()->item(2)), 600);
    QCOMPARE(view()->segments().size(), 3);
    QCOMPARE(editor()->firstVisibleLine(), 200);
    QCOMPARE(QString::fromStdString(editor()->lineText(651)), QStringLiteral("check 1\r\n"));
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
    QVERIFY(!window_->control<QProgressBar>("进度条1")->isVisible());
}

void ScriptViewTest::operationsKeepLineEndsCaseAndDialog_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    using Op = ConversionRunner::Operation;
    const QByteArray give = QByteArray::fromStdString(kGive);
    const QByteArray wide("\xa1\xa1");
    // A lone CR ends a line, in the operations as in the editor: nothing is added, and each line
    // keeps its own end. Only command words change, spelled as the table spells them.
    QTest::newRow("to English, CR only")
        << int(Op::ToEnglish) << ("[@main]\r#act\r" + give + " x 1\r#say\rHello Player\r")
        << QByteArray("[@main]\r#act\rGIVE x 1\r#say\rHello Player\r");
    QTest::newRow("to Chinese, CR CR LF")
        << int(Op::ToChinese) << QByteArray("[@Main]\r\r\n#ACT\r\r\ngive Gold 1\r\r\n")
        << ("[@Main]\r\r\n#ACT\r\r\n" + give + " Gold 1\r\r\n");
    QTest::newRow("to English, LF and CR LF mixed")
        << int(Op::ToEnglish) << ("#ACT\n" + give + " 1\r\n" + give + " 2\n")
        << QByteArray("#ACT\nGIVE 1\r\nGIVE 2\n");
    // Tidy lays out commands; the dialog's indentation and the data lines stay.
    QTest::newRow("tidy, CR only") << int(Op::Tidy)
                                   << ("  [@main] \r#ACT\r give   x\t1 \r#SAY\r" + wide + wide +
                                       "Hello  Player \r[goods]\r" + give + "\t1\r")
                                   << ("[@main]\r#ACT\rgive x 1\r#SAY\r" + wide + wide +
                                       "Hello  Player \r[goods]\r" + give + "\t1\r");
}

void ScriptViewTest::operationsKeepLineEndsCaseAndDialog() {
    QFETCH(int, operation);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    load(before.toStdString());
    const int lines = editor()->lineCount();
    runAndWait(static_cast<ConversionRunner::Operation>(operation));
    QCOMPARE(editor()->lineCount(), lines);
    QCOMPARE(QByteArray::fromStdString(toGbk(editor()->text())), after);
    // What is saved is what the editor shows, byte for byte.
    QVERIFY(window_->documents()->save());
    QFile saved(QString::fromStdString(window_->documents()->path(window_->documents()->current())));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), after);
}

void ScriptViewTest::stylesFollowTheRules() {
    load("[@main]\r\n#IF\r\nCHECK 1\r\n#ACT\r\n\xa1\xa1GIVE X 1\r\nH." + kClose +
         "\r\ngive 1\r\n#SAY\r\nhello " + kTest + "\\\r\n<ok/@next>\r\n#ACT\r\nCLOSE");
    // Line 0 label and line 1 marker: plain.
    QCOMPARE(styleAt(posOf(0)), 0);
    QCOMPARE(styleAt(posOf(1)), 0);
    // The label opens a block that #IF closes at once: nothing between them.
    QCOMPARE(styleAt(posOf(2)), 0);  // CHECK is not in the table
    // Full-width space (3 bytes), GIVE and the space after it; the argument stays plain.
    for (long i = 0; i < 8; ++i) QCOMPARE(styleAt(posOf(4) + i), sci::kCommandWordStyle);
    QCOMPARE(styleAt(posOf(4) + 8), 0);
    // "H." + 关闭 (6 bytes) + the line end's first byte.
    for (long i = 0; i < 8; ++i) QCOMPARE(styleAt(posOf(5) + i), sci::kCommandWordStyle);
    QCOMPARE(styleAt(posOf(5) + 9), 0);
    // Lower case: known, as the checker knows it; "give" and the space after it.
    for (long i = 0; i < 5; ++i) QCOMPARE(styleAt(posOf(6) + i), sci::kCommandWordStyle);
    QCOMPARE(styleAt(posOf(6) + 5), 0);
    // The dialog block: lines 8 and 9 with the line end between them, the markers plain.
    QCOMPARE(styleAt(posOf(7)), 0);
    for (long p = posOf(8); p < editor()->lineEndPosition(9); ++p)
        QCOMPARE(styleAt(p), sci::kDialogBlockStyle);
    QCOMPARE(styleAt(posOf(10)), 0);
    QCOMPARE(styleAt(posOf(11)), sci::kCommandWordStyle);
}

void ScriptViewTest::stylingStaysInTheWindow() {
    std::vector<std::pair<int, std::string>> put;
    for (int i = 0; i < 1000; i += 10) put.push_back({i, "#SAY"});
    load(script(1000, put));
    QCOMPARE(styleAt(posOf(1)), sci::kDialogBlockStyle);
    scrollTo(500);
    QCOMPARE(styleAt(posOf(1)), 0);  // left the window: back to plain
    QCOMPARE(styleAt(posOf(470)), 0);
    QCOMPARE(styleAt(posOf(481)), sci::kDialogBlockStyle);
    QCOMPARE(styleAt(posOf(501)), sci::kDialogBlockStyle);
    // Typing above the styled part moves it; what the pass clears next moves with it.
    editor()->insertTextAt(0, "\r\n\r\n");
    settle();
    QCOMPARE(styleAt(posOf(1)), 0);
    QCOMPARE(styleAt(posOf(475)), 0);
    QCOMPARE(styleAt(posOf(483)), sci::kDialogBlockStyle);
}

void ScriptViewTest::tickRefreshesAfterScrollAndSizesTheMargin() {
    load(script(600, {{0, "[@main]"}, {300, "[@buy]"}}));
    QTRY_COMPARE(listTexts(), (QStringList{"[@main]", "[@buy]"}));  // from the model, unscrolled
    // Scrolled while passes are held back (as during a run): only the tick notices.
    QSignalBlocker quiet(editor());
    editor()->lineScroll(0, 285);
    QTRY_COMPARE_WITH_TIMEOUT(view()->lastTickFirstLine(), 285, 2000);
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 30L);
}

void ScriptViewTest::conversionKeepsTheViewAndMarksTheDocument() {
    std::vector<std::pair<int, std::string>> put{{0, "[@main]"},  {1, "#ACT"},   {2, kGive + " X 1"},
                                                 {450, "[@buy]"}, {451, "#ACT"}, {452, kClose}};
    load(script(500, put));
    QVERIFY(!window_->documents()->isModified(window_->documents()->current()));
    scrollTo(240);
    runAndWait(ConversionRunner::Operation::ToEnglish);
    QCOMPARE(editor()->firstVisibleLine(), 240);
    QCOMPARE(QString::fromStdString(editor()->lineText(2)), QStringLiteral("GIVE X 1\r\n"));
    QCOMPARE(QString::fromStdString(editor()->lineText(452)), QStringLiteral("CLOSE\r\n"));
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
    QVERIFY(!runner()->running());
    QVERIFY(!editor()->isReadOnly());
    QVERIFY(!window_->control<QProgressBar>("进度条1")->isVisible());
    // One undo brings the whole text back.
    editor()->undo();
    QCOMPARE(QString::fromStdString(editor()->lineText(2)),
             QString::fromStdString(toUtf8(kGive) + " X 1\r\n"));

    scrollTo(240);
    runAndWait(ConversionRunner::Operation::ToEnglish);
    runAndWait(ConversionRunner::Operation::ToChinese);
    QCOMPARE(QString::fromStdString(editor()->lineText(452)),
             QString::fromStdString(toUtf8(kClose) + "\r\n"));
    QCOMPARE(editor()->firstVisibleLine(), 240);
}

void ScriptViewTest::conversionThatChangesNothingLeavesTheDocumentUnmodified() {
    load(script(300, {{0, "[@MAIN]"}, {1, "#ACT"}, {2, "GIVE X 1"}}));
    scrollTo(100);
    runAndWait(ConversionRunner::Operation::ToEnglish);
    QVERIFY(!window_->documents()->isModified(window_->documents()->current()));
    QCOMPARE(editor()->firstVisibleLine(), 100);
}

void ScriptViewTest::runBlocksEditingAndASecondRun() {
    std::vector<std::pair<int, std::string>> put{{0, "#ACT"}};
    for (int i = 1; i < 200000; i += 2) put.push_back({i, kGive + " 1"});
    load(script(200000, put));
    auto* bar = window_->control<QProgressBar>("进度条1");
    QSignalSpy done(runner(), &ConversionRunner::finished);
    window_->toolbarAction(ToolbarAction::ToEnglish)->trigger();
    QVERIFY(runner()->running());
    QVERIFY(editor()->isReadOnly());
    QVERIFY(bar->isVisible());
    QVERIFY(!window_->control<QWidget>("选择夹3")->isEnabled());
    window_->toolbarAction(ToolbarAction::ToChinese)->trigger();  // ignored while the first runs
    // Opening into the converted document is refused; a handed-over file waits for the run.
    const QString handed = home_.filePath("handed.txt");
    {
        QFile f(handed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("HANDED");
    }
    const int tabsBefore = window_->documents()->count();
    const int converted = window_->documents()->current();
    MessageBoxScript::clear();
    QVERIFY(!window_->documents()->loadFileIntoCurrent(handed.toStdString()));
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    window_->documents()->addFromPath(handed.toStdString());
    QCOMPARE(window_->documents()->count(), tabsBefore);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.count(), 1);
    // The handed-over file opened as the run gave the document back.
    QCOMPARE(window_->documents()->count(), tabsBefore + 1);
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("HANDED"));
    window_->documents()->switchTo(converted);
    QCOMPARE(QString::fromStdString(editor()->lineText(1)), QStringLiteral("GIVE 1\r\n"));
    QVERIFY(!editor()->isReadOnly());
    QVERIFY(window_->control<QWidget>("选择夹3")->isEnabled());
    QCOMPARE(bar->value(), 100);
}

void ScriptViewTest::runHidesThePopupAndRefusedEditsChangeNothing() {
    std::vector<std::pair<int, std::string>> put{{0, "#ACT"}};
    for (int i = 1; i < 200000; i += 2) put.push_back({i, kGive + " 1"});
    const std::string big = script(200000, put);
    auto* popup = window_->control<QListWidget>("列表框");
    auto* menu = window_->findChild<QMenu*>(QStringLiteral("tg"));
    QVERIFY(menu);
    auto action = [menu](const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == text) return a;
        return nullptr;
    };

    // A popup open when the run starts goes; a choice key then counts nothing.
    load(big);
    editor()->gotoPos(editor()->positionFromLine(2));
    QTest::keyClicks(editor(), "#");
    QVERIFY(popup->isVisible());
    const std::string typed = editor()->text();
    QSignalSpy done(runner(), &ConversionRunner::finished);
    window_->toolbarAction(ToolbarAction::ToEnglish)->trigger();
    QVERIFY(runner()->running());
    QVERIFY(!popup->isVisible());
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(editor()->text(), typed);
    for (const CommandRecord& r : window_->commands()->table().records()) QCOMPARE(r.usageCount, 0);
    QVERIFY(done.wait(30000));

    // Cut, paste and delete refused by the read-only editor leave an unmodified document so.
    load(big);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    editor()->setSel(0, 4);
    QSignalSpy again(runner(), &ConversionRunner::finished);
    window_->toolbarAction(ToolbarAction::ToEnglish)->trigger();
    QVERIFY(runner()->running());
    for (const QString& name : {QStringLiteral("剪切"), QStringLiteral("粘帖"), QStringLiteral("删除")}) {
        QAction* a = action(name);
        QVERIFY2(a, qPrintable(name));
        a->trigger();
        QVERIFY2(!window_->documents()->isModified(window_->documents()->current()), qPrintable(name));
    }
    QVERIFY(again.wait(30000));
}

void ScriptViewTest::toChineseOpensOnlyAWebAddressFromTheSetting() {
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    load(script(20, {{0, "#ACT"}, {1, "GIVE 1"}}));
    runAndWait(ConversionRunner::Operation::ToChinese);  // no address set: nothing opens
    QVERIFY(catcher.opened.isEmpty());
    appContext().settings().setText(setting::kChineseHelpAddress, "file:///etc/passwd");
    runAndWait(ConversionRunner::Operation::ToChinese);
    QVERIFY(catcher.opened.isEmpty());
    appContext().settings().setText(setting::kChineseHelpAddress, "https://example.invalid/help");
    runAndWait(ConversionRunner::Operation::ToEnglish);  // only "到中文" opens it
    QVERIFY(catcher.opened.isEmpty());
    runAndWait(ConversionRunner::Operation::ToChinese);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://example.invalid/help")});
    appContext().settings().setText(setting::kChineseHelpAddress, "");
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

void ScriptViewTest::anIdleViewStaysIdle() {
    // Styling from inside the UI-updated event must not raise another one, round after round.
    std::vector<std::pair<int, std::string>> put{{0, "[@main]"}, {1, "#ACT"}, {2, "GIVE 1"}, {3, "#SAY"}};
    load(script(200, put));
    settle();
    QSignalSpy updates(editor(), &EditorControl::uiUpdated);
    settle();
    settle();
    QCOMPARE(updates.count(), 0);
}

namespace {
// The region of every paint the editor's view receives.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* view)
        : view_(view) {
        view->installEventFilter(this);
    }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }

private:
    QWidget* view_;
};
}  // namespace

void ScriptViewTest::aKeyInALongBlockRepaintsItsLine() {
    // A dialog block over the whole screen: a key at its end restyles one byte, and the
    // listeners, told before the paint, change nothing the paint did not already cover. Styling
    // the block whole, or styling from inside the paint, repainted the whole view.
    std::vector<std::pair<int, std::string>> put{{0, "[@main]"}, {1, "#SAY"}};
    for (int i = 2; i < 40; ++i) put.push_back({i, "text " + std::to_string(i) + "\\"});
    put.push_back({40, "#ACT"});
    load(script(60, put));
    settle();
    QCOMPARE(styleAt(posOf(20)), sci::kDialogBlockStyle);
    editor()->gotoPos(editor()->lineEndPosition(20));
    settle();
    QSignalSpy updates(editor(), &EditorControl::uiUpdated);
    PaintRecorder recorder(editor()->viewport());
    QTest::keyClick(editor(), Qt::Key_X);
    QCOMPARE(updates.count(), 1);  // told at once, by the key
    // The paint the key asked for, and only that (settle() would repaint the whole view).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(updates.count(), 1);  // and not again by the paint
    QCOMPARE(styleAt(editor()->lineEndPosition(20) - 1), sci::kDialogBlockStyle);
    const int lineHeight = static_cast<int>(editor()->send(QsciScintillaBase::SCI_TEXTHEIGHT, 20));
    QVERIFY(recorder.paints > 0);
    QVERIFY2(recorder.painted.boundingRect().height() <= 2 * lineHeight,
             qPrintable(QStringLiteral("painted %1 px high, a line is %2")
                            .arg(recorder.painted.boundingRect().height())
                            .arg(lineHeight)));
}

void ScriptViewTest::editsLeaveTheColoursAFreshPassGives() {
    // The styler compares each pass with its own copy of the colours it gave, moved along with
    // the edits, not with the editor's: any edit that copy missed leaves a wrong colour behind.
    const std::string start =
        "[@main]\r\n#ACT\r\nGIVE X 1\r\n#SAY\r\nhello " + kTest + "\\\r\n<ok/@next>\r\n#ACT\r\nCLOSE";
    auto typeAtEnd = [this](const char* text) {
        editor()->gotoPos(editor()->length());
        QTest::keyClick(editor(), Qt::Key_Return);
        QTest::keyClicks(editor(), text);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> rows{
        {"CommandTypedKeyByKey", [&] { typeAtEnd("GIVE 1"); }},
        {"CommandTypedThenUndoneAndRedone",
         [&] {
             typeAtEnd("CLOSE");
             settle();
             editor()->send(QsciScintillaBase::SCI_UNDO);
             settle();
             editor()->send(QsciScintillaBase::SCI_REDO);
         }},
        {"LineDeletedAcrossABlockStart",
         [&] {
             const long from = posOf(2, 4);
             editor()->setSel(from, posOf(4, 2));
             editor()->replaceSelection("");
         }},
        {"TextInsertedAboveAndInside",
         [&] {
             editor()->insertTextAt(0, "x\r\n");
             settle();
             editor()->insertTextAt(posOf(3), "GIVE 2\r\n");
         }},
        {"KeyInsideALongDialogLine",
         [&] {
             editor()->gotoPos(posOf(4, 3));
             QTest::keyClicks(editor(), "xyz");
         }},
        {"CommandBrokenByAKey",
         [&] {
             editor()->gotoPos(posOf(2, 2));
             QTest::keyClick(editor(), Qt::Key_X);
         }},
    };
    for (const auto& [name, edit] : rows) {
        load(start);
        edit();
        settle();
        const long length = editor()->length();
        const std::vector<char> afterEdits = editor()->stylesIn(0, length);
        // The same text styled from nothing by a pass that reads every colour from the editor.
        editor()->setDocumentText(editor()->textRange(0, length));
        settle();
        QVERIFY2(editor()->stylesIn(0, length) == afterEdits, name);
    }
}

void ScriptViewTest::longRunsArePiecesThatLookTheSame() {
    // A long dialog line is styled in pieces alternating the dialog style with its twin, which
    // must draw exactly like it, whatever the program set on the original.
    std::string line;
    for (int i = 0; i < 12; ++i) line += kTest;  // 48 GBK bytes, 72 in the editor
    load("[@main]\r\n#SAY\r\n" + line + "\\\r\n<ok/@exit>");
    QCOMPARE(styleAt(posOf(2)), sci::kDialogBlockStyle);
    QCOMPARE(styleAt(posOf(2, 24)), 6 + 64);
    QCOMPARE(styleAt(posOf(2, 48)), sci::kDialogBlockStyle);
    // Drawn, not only set alike: a style Scintilla holds no font name for draws with a font of
    // its choosing, and a twin named the empty font drew in the system's default face instead.
    const QSignalBlocker quiet(editor());  // no pass may restyle what is drawn here
    const std::string sample = "; plain text that is rather long " + toUtf8(kTest);
    editor()->setDocumentText(sample + "\r\n" + sample + "\r\n");
    editor()->gotoPos(editor()->length());
    const int lineHeight = static_cast<int>(editor()->send(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const int left = static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0));
    for (int style : {0, 6, 9}) {
        editor()->startStyling(posOf(0));
        editor()->setStyling(static_cast<long>(sample.size()), style);
        editor()->startStyling(posOf(1));
        editor()->setStyling(static_cast<long>(sample.size()), style + 64);
        const QImage shown = editor()->viewport()->grab().toImage();
        const int y0 =
            static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, posOf(0)));
        const int y1 =
            static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, posOf(1)));
        const QRect line(left, y0, shown.width() - left, lineHeight);
        QVERIFY2(shown.copy(line) == shown.copy(line.translated(0, y1 - y0)),
                 qPrintable(QString::number(style)));
    }
}

void ScriptViewTest::charactersOutsideGbkAreKeptUnlessTheUserAgrees() {
    load(script(20, {{0, "#ACT"}, {1, kGive + " 1"}}));
    editor()->insertTextAt(editor()->lineEndPosition(2), " \xf0\x9f\x98\x80");  // an emoji
    const std::string before = editor()->text();
    for (auto op : {ConversionRunner::Operation::ToEnglish, ConversionRunner::Operation::Tidy}) {
        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::No);
        runAndWait(op);
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QCOMPARE(editor()->text(), before);
    }
    MessageBoxScript::push(QMessageBox::Yes);
    runAndWait(ConversionRunner::Operation::ToEnglish);
    QCOMPARE(QString::fromStdString(editor()->lineText(1)), QStringLiteral("GIVE 1\r\n"));
    QCOMPARE(QString::fromStdString(editor()->lineText(2)), QStringLiteral(";2 ?\r\n"));
}

QTEST_MAIN(ScriptViewTest)
#include "script_view_test.moc"
