// The command popup typed into the real editor of the main window: matching, ranking, paging,
// the choosing keys, section headers and the usage counts across a restart.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "editing/command_help.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/popup_controller.h"
#include "editing/qt/recall_key.h"
#include "support/test_window.h"

using namespace ms;

namespace {

// A small command set for when the shipped one has not been built: eight records whose initials
// contain "JC" among others.
std::string fallbackDataFile() {
    // Each record holds initials, keyword and name, then one more field. Seven of the eight
    // initials contain JC, enough for the tests that need at least three matches.
    std::vector<CommandRecord> records = {
        {"JCJB", "CHECKGOLD", "\xbc\xec\xb2\xe2\xbd\xf0\xb1\xd2", "\xca\xfd\xc1\xbf"},
        {"GWP", "GIVE", "\xb8\xf8\xce\xef\xc6\xb7", ""},
        {"JCWP", "CHECKITEM", "\xbc\xec\xb2\xe2\xce\xef\xc6\xb7", ""},
        {"JCDJ", "CHECKLEVEL", "\xbc\xec\xb2\xe9\xb5\xc8\xbc\xb6", ""},
        {"JCZY", "CHECKJOB", "\xbc\xec\xb2\xe2\xd6\xb0\xd2\xb5", ""},
        {"JCXB", "GENDER", "\xbc\xec\xb2\xe2\xd0\xd4\xb1\xf0", ""},
        {"JCBL", "CHECKVAR", "\xbc\xec\xb2\xe2\xb1\xe4\xc1\xbf", ""},
        {"JCYB", "CHECKGAMEGOLD", "\xbc\xec\xb2\xe2\xd4\xaa\xb1\xa6", ""},
    };
    // The record text is formatted, then packed, then encrypted with kDefaultCommandPassword, in
    // that nesting order.
    return encryptBlock(packCompressed(formatCommandText(records)), kDefaultCommandPassword);
}

bool containsIgnoringCase(const std::string& initials, const std::string& word) {
    // Initials are converted with toUtf8 and searched without regard to case, so the typed "jc"
    // matches "JC".
    return QString::fromStdString(toUtf8(initials))
        .contains(QString::fromStdString(word), Qt::CaseInsensitive);
}

}  // namespace

// Every test starts a new active window on the same home. data22 is deleted before each start, so
// usage counts saved by an earlier test never carry over.
class WritingHelpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedInitialsListMatchingCommandsInUsageOrder();
    void upAndDownMoveAndShowHelp();
    void rightAndLeftTurnPages();
    void choosingKeysReplaceTheLinePrefix_data();
    void choosingKeysReplaceTheLinePrefix();
    void hashOffersSectionHeaders();
    void pagingKeysKeepTheSectionHeaders();
    void secondWordHidesThePopup();
    void unmatchedWordHidesThePopup();
    void popupActsOnlyOnItsOwnWord_data();
    void popupActsOnlyOnItsOwnWord();
    void popupIsAsTallAsItsRows();
    void shiftedDigitSymbolsAreTyped();
    void backspaceRefreshesFromTheShortenedWord();
    void keysTypedInThePopupActInTheEditor();
    void doubleClickChooses();
    void popupSitsUnderTheWordItCompletes();
    void usageRankingSurvivesARestart();
    void keyPressToPopupShownLatency();
    void recallKeyIsOffWithoutAnXServer();

private:
    void startWindow();
    void closeWindow();
    QListWidget* popup() const { return window_->control<QListWidget>("列表框"); }
    EditorControl* editor() const { return window_->editor(); }
    QStringList popupTexts() const;
    QString caretLine() const;  // the caret's line without its line end
    QString helpBox() const { return window_->control<QPlainTextEdit>("编辑框1")->toPlainText(); }
    QString expectedHelp(int record) const;
    // Records whose initials contain word, in file order.
    std::vector<int> matchesInFileOrder(const std::string& word) const;
    QString itemText(int label, int record) const;

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
};

void WritingHelpTest::initTestCase() {
    QVERIFY(home_.isValid());
    // The built data2 is copied when it exists; otherwise fallbackDataFile is written. Either way
    // the window starts with a table holding the JC matches the tests need.
    const QString shipped = QStringLiteral(MIRSCRIPT_BIN_DIR "/data2");
    if (QFile::exists(shipped)) {
        QVERIFY(QFile::copy(shipped, home_.filePath("data2")));
    } else {
        QFile file(home_.filePath("data2"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string bytes = fallbackDataFile();
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
    initBaseFolder(home_.path().toStdString());
    // The base folder is stored with a trailing slash.
    QCOMPARE(QString::fromStdString(appContext().baseFolder), home_.path() + "/");
    // One process at a time is the default; a test must never hand its start to another.
    appContext().settings().setSeveralInstances(true);
    MessageBoxScript::enable();
}

void WritingHelpTest::init() {
    // data22 is what a closed window leaves behind (see usageRankingSurvivesARestart). Removing it
    // makes each test begin without counts from another test.
    QFile::remove(home_.filePath("data22"));
    startWindow();
    // An empty table would make every matching test meaningless, so the start fails at once
    // instead.
    QVERIFY(window_->commands()->table().count() > 0);
}

void WritingHelpTest::cleanup() { window_.reset(); }

void WritingHelpTest::startWindow() {
    QVERIFY(test::startWindow(window_, {.active = true, .focusEditor = true}));
}

void WritingHelpTest::closeWindow() {
    // Documents count from 1. One No answer is queued per modified document, so the close does not
    // stop on a message box.
    for (int i = 1; i <= window_->documents()->count(); ++i)
        if (window_->documents()->isModified(i)) MessageBoxScript::push(QMessageBox::No);
    QVERIFY(window_->close());
    window_.reset();
}

QStringList WritingHelpTest::popupTexts() const {
    QStringList texts;
    for (int i = 0; i < popup()->count(); ++i) texts << popup()->item(i)->text();
    return texts;
}

QString WritingHelpTest::caretLine() const {
    // lineText includes the line end, hence the loop that chops CR LF, LF or CR.
    QString line =
        QString::fromStdString(editor()->lineText(editor()->lineFromPosition(editor()->currentPos())));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

QString WritingHelpTest::expectedHelp(int record) const {
    // The help's own layout is the core's concern; here the box must show the highlighted record.
    QString text = QString::fromStdString(toUtf8(helpText(window_->commands()->table().record(record))));
    // The help box shows LF line ends, so CR LF in the expected text is turned into LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::vector<int> WritingHelpTest::matchesInFileOrder(const std::string& word) const {
    std::vector<int> found;
    const CommandTable& table = window_->commands()->table();
    // Records count from 1, and records with empty initials are skipped.
    for (int i = 1; i <= table.count(); ++i)
        if (!table.record(i).initials.empty() && containsIgnoringCase(table.record(i).initials, word))
            found.push_back(i);
    return found;
}

QString WritingHelpTest::itemText(int label, int record) const {
    // Rows read "label:name"; for example, itemText(0, r) gives "0:" followed by record r's name
    // converted to UTF-8.
    return QString::number(label) + ":" +
           QString::fromStdString(toUtf8(window_->commands()->table().record(record).chineseName));
}

void WritingHelpTest::typedInitialsListMatchingCommandsInUsageOrder() {
    std::vector<int> expected = matchesInFileOrder("JC");
    // At least three matches are needed, since expected[2] is set below.
    QVERIFY(expected.size() >= 3);
    // The third match has been used most, the second once: they lead, the rest keep file order.
    CommandTable& table = window_->commands()->table();
    table.record(expected[2]).usageCount = 5;
    table.record(expected[1]).usageCount = 1;
    // A stable sort by descending usage gives the expected order. For example, matches m0, m1, m2,
    // m3 with counts 0, 1, 5, 0 become m2, m1, m0, m3, and ties keep file order.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return table.record(a).usageCount > table.record(b).usageCount; });

    QTest::keyClicks(editor(), "jc");
    QVERIFY(popup()->isVisible());
    QStringList want;
    // Only the first page is listed, at most ten rows labelled 0 to 9.
    for (size_t k = 0; k < std::min<size_t>(10, expected.size()); ++k)
        want << itemText(static_cast<int>(k), expected[k]);
    QCOMPARE(popupTexts(), want);
    QCOMPARE(popup()->currentRow(), 0);
    QVERIFY(helpBox().isEmpty());  // listing does not show help; moving does
    // The editor keeps the focus while the popup shows, so further keys still go to it.
    QVERIFY(editor()->hasFocus());
}

void WritingHelpTest::upAndDownMoveAndShowHelp() {
    const std::vector<int> expected = matchesInFileOrder("JC");
    QTest::keyClicks(editor(), "jc");
    // Down moves the popup's current row and fills the help box with that record's help.
    QTest::keyClick(editor(), Qt::Key_Down);
    QCOMPARE(popup()->currentRow(), 1);
    QCOMPARE(helpBox(), expectedHelp(expected[1]));
    QTest::keyClick(editor(), Qt::Key_Up);
    QCOMPARE(popup()->currentRow(), 0);
    QCOMPARE(helpBox(), expectedHelp(expected[0]));
    // Up at row 0 stays at 0 and is not passed on as a caret move.
    QTest::keyClick(editor(), Qt::Key_Up);
    QCOMPARE(popup()->currentRow(), 0);
    QCOMPARE(caretLine(), QStringLiteral("jc"));  // the keys never reached the editor
}

void WritingHelpTest::rightAndLeftTurnPages() {
    CommandTable& table = window_->commands()->table();
    table.records().clear();
    // Thirty records, 25 with initials AJC (which contain jc) and 5 with XX, give pages of 10, 10
    // and 5. Names run N1 to N25, since i starts at 1.
    for (int i = 1; i <= 30; ++i)
        table.records().push_back(
            {i <= 25 ? "AJC" : "XX", "K" + std::to_string(i), "N" + std::to_string(i), ""});
    // The popup controller is reset after the records are replaced and before anything is typed.
    window_->findChild<PopupController*>()->resetState();

    QTest::keyClicks(editor(), "jc");
    QCOMPARE(popup()->count(), 10);
    // Right turns to page 2, which starts at N11.
    QTest::keyClick(editor(), Qt::Key_Right);
    QCOMPARE(popup()->count(), 10);
    QCOMPARE(popup()->item(0)->text(), QStringLiteral("0:N11"));
    // = also turns forward, and page 3 holds N21 to N25.
    QTest::keyClick(editor(), Qt::Key_Equal);
    QCOMPARE(popupTexts(), (QStringList{"0:N21", "1:N22", "2:N23", "3:N24", "4:N25"}));
    QTest::keyClick(editor(), Qt::Key_Right);  // the last page stays
    QCOMPARE(popup()->count(), 5);
    // Left goes back to page 2 and makes row 0 current again.
    QTest::keyClick(editor(), Qt::Key_Left);
    QCOMPARE(popup()->item(0)->text(), QStringLiteral("0:N11"));
    QCOMPARE(popup()->item(9)->text(), QStringLiteral("9:N20"));
    QCOMPARE(popup()->currentRow(), 0);
    // - turns back to page 1.
    QTest::keyClick(editor(), Qt::Key_Minus);
    QCOMPARE(popup()->item(0)->text(), QStringLiteral("0:N1"));
    // Paging keys type nothing into the line.
    QCOMPARE(caretLine(), QStringLiteral("jc"));
}

void WritingHelpTest::choosingKeysReplaceTheLinePrefix_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("chosen");  // index among the matches
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
    // Enter and Space take row 0, the main-keyboard 1 takes row 1 and the keypad 2 takes row 2. No
    // usage counts are set, so the rows keep file order and match expected.
    QTest::newRow("main-keyboard 1") << int(Qt::Key_1) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad 2") << int(Qt::Key_2) << int(Qt::KeypadModifier) << 2;
}

void WritingHelpTest::choosingKeysReplaceTheLinePrefix() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, chosen);
    const std::vector<int> expected = matchesInFileOrder("JC");
    const int record = expected[static_cast<size_t>(chosen)];
    // Leading blanks and "H." belong to what is replaced.
    editor()->setDocumentText("x\n");
    editor()->gotoPos(editor()->length());
    QTest::keyClicks(editor(), "  H.jc");
    QVERIFY(popup()->isVisible());
    QTest::keyClick(editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QString keyword =
        QString::fromStdString(toUtf8(window_->commands()->table().record(record).keyword));
    // The whole line becomes the keyword, with the blanks, "H." and "jc" all gone.
    QCOMPARE(caretLine(), keyword);
    QCOMPARE(QString::fromStdString(editor()->text()), "x\n" + keyword);  // the key itself typed nothing
    // A choice adds one to the record's usage count, which started at zero.
    QCOMPARE(window_->commands()->table().record(record).usageCount, 1);
    QCOMPARE(helpBox(), expectedHelp(record));
    QVERIFY(!popup()->isVisible());
    // The replacement marks the document modified, like any other edit.
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
}

void WritingHelpTest::hashOffersSectionHeaders() {
    // A # after blanks lists the five section headers in place of the command matches.
    QTest::keyClicks(editor(), "  #");
    QVERIFY(popup()->isVisible());
    QCOMPARE(popupTexts(), (QStringList{"0:#IF", "1:#ACT", "2:#SAY", "3:#ELSESAY", "4:#ELSEACT"}));
    QTest::keyClick(editor(), Qt::Key_Down);
    QVERIFY(helpBox().isEmpty());  // section headers have no help
    // Digit 3 picks row 3 whichever row is current; Down had only moved to row 1.
    QTest::keyClick(editor(), Qt::Key_3);
    QCOMPARE(caretLine(), QStringLiteral("#ELSESAY"));
    QVERIFY(!popup()->isVisible());
}

// Matches of an earlier word with several pages must not come back under the headers.
void WritingHelpTest::pagingKeysKeepTheSectionHeaders() {
    CommandTable& table = window_->commands()->table();
    table.records().clear();
    // With 25 matches there are three pages, so paging would reach other pages if the old list
    // came back.
    for (int i = 1; i <= 25; ++i)
        table.records().push_back({"AJC", "K" + std::to_string(i), "N" + std::to_string(i), ""});
    window_->findChild<PopupController*>()->resetState();
    QTest::keyClicks(editor(), "jc");
    QCOMPARE(popup()->count(), 10);
    // Choosing K1 counts one use. The next Return meets a hidden popup and starts a new line.
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(caretLine(), QStringLiteral("K1"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), "#");
    const QStringList headers{"0:#IF", "1:#ACT", "2:#SAY", "3:#ELSESAY", "4:#ELSEACT"};
    QCOMPARE(popupTexts(), headers);
    // Neither Right nor = finds another page among the five headers.
    QTest::keyClick(editor(), Qt::Key_Right);
    QCOMPARE(popupTexts(), headers);
    QTest::keyClick(editor(), Qt::Key_Equal);
    QCOMPARE(popupTexts(), headers);
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(caretLine(), QStringLiteral("#IF"));
    int counted = 0;
    for (const CommandRecord& r : table.records()) counted += r.usageCount;
    QCOMPARE(counted, 1);  // K1 only
}

void WritingHelpTest::secondWordHidesThePopup() {
    QTest::keyClicks(editor(), "jc");
    QVERIFY(popup()->isVisible());
    // The space is inserted by the program, not typed, so no popup key handles it.
    editor()->insertTextAt(editor()->currentPos(), " ");  // a space that no key chose with
    editor()->gotoPos(editor()->length());
    // Typing x after the space starts a second word on the line, and the popup must stay hidden.
    QTest::keyClicks(editor(), "x");
    QVERIFY(!popup()->isVisible());
    QCOMPARE(caretLine(), QStringLiteral("jc x"));
}

void WritingHelpTest::unmatchedWordHidesThePopup() {
    // An empty list offers nothing: it is not shown, and the keys it would take are typed.
    QTest::keyClicks(editor(), "jc");
    QVERIFY(popup()->isVisible());
    // jcqqqq matches no initials, so the list empties and hides.
    QTest::keyClicks(editor(), "qqqq");
    QVERIFY(!popup()->isVisible());
    // Keypad 5 and Space choose rows while a list shows; here they must be typed as text.
    QTest::keyClick(editor(), Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(editor(), Qt::Key_Space);
    QCOMPARE(caretLine(), QStringLiteral("jcqqqq5 "));

    editor()->setDocumentText("");
    // From a fresh document jcqqqq is typed straight through, so the digit 3 is typed with no list
    // ever having offered a choice.
    QTest::keyClicks(editor(), "jcqqqq");
    QVERIFY(!popup()->isVisible());
    QTest::keyClick(editor(), Qt::Key_3);
    QCOMPARE(caretLine(), QStringLiteral("jcqqqq3"));
}

// The ways of leaving the word the popup was opened for, passed to the test as an int.
enum class Interruption { Click, Undo, Escape, Home, ProgramMove, OtherDocument, SameWordElsewhere };

void WritingHelpTest::popupActsOnlyOnItsOwnWord_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("key");
    // Each way of leaving the word, then a key the popup would take for a choice: the key must
    // do what it does without the popup, and no keyword may land anywhere.
    const std::pair<const char*, Interruption> ways[] = {
        {"click in another line", Interruption::Click},
        {"Ctrl+Z", Interruption::Undo},
        {"Escape", Interruption::Escape},
        {"Home", Interruption::Home},
        {"caret moved by the program", Interruption::ProgramMove},
        {"another document", Interruption::OtherDocument},
        {"the same word typed on another line", Interruption::SameWordElsewhere},
    };
    // Gives fourteen rows: each way with Enter and with the digit 1.
    for (const auto& [name, way] : ways) {
        QTest::addRow("%s, Enter", name) << int(way) << int(Qt::Key_Return);
        QTest::addRow("%s, digit", name) << int(way) << int(Qt::Key_1);
    }
}

void WritingHelpTest::popupActsOnlyOnItsOwnWord() {
    QFETCH(int, way);
    const auto interruption = static_cast<Interruption>(way);
    QFETCH(int, key);
    QTemporaryDir dir;
    const QString other = dir.filePath("other.txt");
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written in its own scope so the QFile is closed before the document loads
        // it.
        file.write("[@main]\r\n#ACT\r\n%160\r\n");
    }
    editor()->setDocumentText("#ACT\n\nSENDMSG 5 hello\n%160\n");
    editor()->gotoPos(editor()->positionFromLine(1));
    QTest::keyClicks(editor(), "jc");
    QVERIFY(popup()->isVisible());

    switch (interruption) {
    case Interruption::Click: {
        // The click point is four characters into "SENDMSG 5 hello" and two pixels below the
        // line's top, so it lands inside that line.
        const long at = editor()->positionFromLine(2) + 4;
        const QPoint p(static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at)),
                       static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, at)) +
                           2);
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, p);
        break;
    }
    case Interruption::Undo:
        QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
        break;
    case Interruption::Escape:
        QTest::keyClick(editor(), Qt::Key_Escape);
        break;
    case Interruption::Home:
        QTest::keyClick(editor(), Qt::Key_Home);
        break;
    case Interruption::ProgramMove:
        editor()->gotoPos(editor()->lineEndPosition(3));
        break;
    case Interruption::OtherDocument:
        window_->documents()->addFromPath(other.toStdString());
        // Polls until the other file's text is in the editor, so the switch has happened before
        // the check.
        QTRY_COMPARE(editor()->text().substr(0, 7), std::string("[@main]"));
        break;
    case Interruption::SameWordElsewhere:
        // The same text before the caret, on another line the list was not opened for.
        editor()->insertTextAt(editor()->length(), "jc");
        editor()->gotoPos(editor()->length());
        break;
    }
    // Posted events are flushed so that any hide that was queued has happened before the check.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!popup()->isVisible());

    const std::string before = editor()->text();
    const long caret = editor()->currentPos();
    QTest::keyClick(editor(), Qt::Key(key));
    const char* lineEnds[] = {"\r\n", "\r", "\n"};
    // Enter's expected bytes come from the editor's line-end mode. SCI_GETEOLMODE gives 0 for CR
    // LF, 1 for CR and 2 for LF, which matches the array order.
    const std::string typed =
        key == Qt::Key_Return ? std::string(lineEnds[editor()->send(QsciScintillaBase::SCI_GETEOLMODE) % 3])
                              : std::string("1");
    // The key must insert exactly its own text at the caret and change nothing else.
    std::string expected = before;
    expected.insert(static_cast<size_t>(caret), typed);
    QCOMPARE(QString::fromStdString(editor()->text()), QString::fromStdString(expected));
}

void WritingHelpTest::popupIsAsTallAsItsRows() {
    // Both lists are checked: the five headers and the JC matches.
    for (const char* word : {"#", "jc"}) {
        editor()->setDocumentText("");
        QTest::keyClicks(editor(), word);
        QVERIFY(popup()->isVisible());
        QVERIFY(popup()->count() > 0);
        const QRect last = popup()->visualItemRect(popup()->item(popup()->count() - 1));
        // Every row shows, and no blank row's worth of box hangs below the last.
        QVERIFY2(popup()->viewport()->rect().contains(last), word);
        // Less than one row's height may be left below the last row.
        QVERIFY2(popup()->viewport()->height() - last.bottom() < last.height(), word);
        QTest::keyClick(editor(), Qt::Key_Escape);
        QVERIFY(!popup()->isVisible());
    }
}

void WritingHelpTest::shiftedDigitSymbolsAreTyped() {
    // "$" and "(" share their keys with digits; while the popup shows they are still text.
    QTest::keyClicks(editor(), "jc");
    QVERIFY(popup()->isVisible());
    // keyClicks sends the characters $ and (, which must not pick rows 4 and 9.
    QTest::keyClicks(editor(), "$(");
    QCOMPARE(caretLine(), QStringLiteral("jc$("));
}

void WritingHelpTest::backspaceRefreshesFromTheShortenedWord() {
    QTest::keyClicks(editor(), "jcqqqq");
    QVERIFY(!popup()->isVisible());
    // Four backspaces remove qqqq and leave jc, which lists again.
    for (int i = 0; i < 4; ++i) QTest::keyClick(editor(), Qt::Key_Backspace);
    // The count is capped at ten, one page.
    QTRY_COMPARE(popup()->count(), std::min<int>(10, static_cast<int>(matchesInFileOrder("JC").size())));
    QVERIFY(popup()->isVisible());
}

void WritingHelpTest::keysTypedInThePopupActInTheEditor() {
    const std::vector<int> expected = matchesInFileOrder("JC");
    QTest::keyClicks(editor(), "jc");
    // Focus is put on the popup as a user's click would. Its keys are handed to the editor, which
    // then holds the focus again.
    popup()->setFocus();
    QTest::keyClick(popup(), Qt::Key_Down);
    QCOMPARE(popup()->currentRow(), 1);
    QVERIFY(editor()->hasFocus());
    // Focus is set again because the Down press returned it to the editor.
    popup()->setFocus();
    QTest::keyClick(popup(), Qt::Key_Return);
    QCOMPARE(caretLine(),
             QString::fromStdString(toUtf8(window_->commands()->table().record(expected[1]).keyword)));
}

void WritingHelpTest::doubleClickChooses() {
    const std::vector<int> expected = matchesInFileOrder("JC");
    QTest::keyClicks(editor(), "jc");
    QListWidgetItem* item = popup()->item(2);
    const QPoint centre = popup()->visualItemRect(item).center();
    // A single click only makes row 2 current and shows its help; the double click at the same
    // point chooses it.
    QTest::mouseClick(popup()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(popup()->currentRow(), 2);
    QCOMPARE(helpBox(), expectedHelp(expected[2]));  // the mouse moved the current item
    QTest::mouseDClick(popup()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(caretLine(),
             QString::fromStdString(toUtf8(window_->commands()->table().record(expected[2]).keyword)));
    QVERIFY(!popup()->isVisible());
}

void WritingHelpTest::popupSitsUnderTheWordItCompletes() {
    // Under the start of the word it completes, just below the caret's line: it stays there
    // while the word is typed and follows the caret to another line.
    auto pointAt = [this](long pos) {
        const QPoint p(static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)),
                       static_cast<int>(editor()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)));
        return editor()->viewport()->mapTo(window_.get(), p);
    };
    // The height of one line in pixels, the offset between the word's start and the popup.
    const int lineHeight = static_cast<int>(editor()->send(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    // Two ASCII spaces and a full-width one before the word on the last line.
    editor()->setDocumentText("\n\n  \xE3\x80\x80");
    editor()->gotoPos(editor()->length());
    // Read before J is typed, the document length is where the word starts.
    const long wordStart = editor()->length();
    QTest::keyClick(editor(), Qt::Key_J);
    QVERIFY(popup()->isVisible());
    // The expected spot is the word start's point mapped into window coordinates, one line height
    // lower.
    const QPoint expected = pointAt(wordStart) + QPoint(0, lineHeight);
    QCOMPARE(popup()->pos(), expected);
    QTest::keyClick(editor(), Qt::Key_C);
    QCOMPARE(popup()->pos(), expected);       // the word grew, the list stayed
    QTest::keyClick(editor(), Qt::Key_Down);  // not a popup key's business to move it
    QCOMPARE(popup()->pos(), expected);
    // The caret is moved by the program and posted events are flushed; the popup must then be
    // hidden.
    editor()->gotoPos(0);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!popup()->isVisible());  // a caret moved elsewhere leaves the word behind
    QTest::keyClick(editor(), Qt::Key_J);
    QVERIFY(popup()->isVisible());
    // The new list sits under position 0, on the first line.
    QCOMPARE(popup()->pos(), pointAt(0) + QPoint(0, lineHeight));
}

void WritingHelpTest::usageRankingSurvivesARestart() {
    const std::vector<int> expected = matchesInFileOrder("JC");
    QVERIFY(expected.size() >= 3);
    auto chooseRecord = [this](int record) {
        QTest::keyClicks(editor(), "jc");
        const QString name =
            QString::fromStdString(toUtf8(window_->commands()->table().record(record).chineseName));
        const QStringList texts = popupTexts();
        int row = 0;
        while (row < texts.size() && texts[row].mid(2) != name) ++row;
        QVERIFY(row < texts.size());
        // The digit key for the row picks it. Qt::Key_0 + row works because Qt's digit key codes
        // are consecutive.
        QTest::keyClick(editor(), Qt::Key(Qt::Key_0 + row));
        QTest::keyClick(editor(), Qt::Key_Return);  // the popup is hidden: a new line
    };
    for (int i = 0; i < 2; ++i) chooseRecord(expected[1]);
    for (int i = 0; i < 3; ++i) chooseRecord(expected[2]);
    QCOMPARE(window_->commands()->table().record(expected[1]).usageCount, 2);
    QCOMPARE(window_->commands()->table().record(expected[2]).usageCount, 3);

    // expected[2] with 3 uses leads, expected[1] with 2 comes next, then expected[0] with none.
    const QStringList want{itemText(0, expected[2]), itemText(1, expected[1]), itemText(2, expected[0])};
    QTest::keyClicks(editor(), "jc");
    QCOMPARE(popupTexts().mid(0, 3), want);

    // Closing must leave data22 behind, and the new window must read back the count of 3 and the
    // same order from it.
    closeWindow();
    QVERIFY(QFile::exists(home_.filePath("data22")));
    startWindow();
    QCOMPARE(window_->commands()->table().record(expected[2]).usageCount, 3);
    QTest::keyClicks(editor(), "jc");
    QCOMPARE(popupTexts().mid(0, 3), want);
}

void WritingHelpTest::keyPressToPopupShownLatency() {
    // Figures for the report, not a pass mark: from the key press of the second initial to the
    // popup listed (the editor's character-added event has been handled) and then painted, for
    // the shipped table and for one of 5,000 commands.
    QElapsedTimer timer;
    // Set from the charAdded handler, it holds the time since timer.start() at which the editor
    // reported the second character.
    qint64 listedAt = 0;
    connect(editor(), &EditorControl::charAdded, this, [&] { listedAt = timer.nsecsElapsed(); });
    // 0 leaves the loaded table as it is, and 5000 grows it by copying records.
    for (int tableSize : {0, 5000}) {
        if (tableSize > 0) {
            CommandTable& table = window_->commands()->table();
            while (table.count() < tableSize) {
                // Copies cycle through the first 800 records. For example, with 1000 records the
                // next copy is record 1000 % 800 + 1 = 201.
                CommandRecord copy = table.record(table.count() % 800 + 1);
                table.records().push_back(copy);
            }
            window_->findChild<PopupController*>()->resetState();
        }
        std::vector<qint64> listed, handled, painted;
        for (int run = 0; run < 30; ++run) {
            editor()->setDocumentText("");
            // The text is cleared and the popup hidden so each run lists from scratch.
            popup()->hide();
            // j is typed before the timer starts, so only the second initial is timed.
            QTest::keyClick(editor(), 'j');
            timer.start();
            QTest::keyClick(editor(), 'c');
            QVERIFY(popup()->isVisible());
            // The time in microseconds once keyClick has returned, that is, once the key has been
            // fully handled.
            handled.push_back(timer.nsecsElapsed() / 1000);
            popup()->repaint();
            painted.push_back(timer.nsecsElapsed() / 1000);
            listed.push_back(listedAt / 1000);
        }
        // Sorting puts the median at the middle index and the maximum at back().
        std::sort(listed.begin(), listed.end());
        std::sort(handled.begin(), handled.end());
        std::sort(painted.begin(), painted.end());
        qInfo("key press to popup, %d commands (medians): listed %lld us; key fully handled %lld us; popup "
              "painted "
              "%lld us (max %lld us)",
              window_->commands()->table().count(), static_cast<long long>(listed[listed.size() / 2]),
              static_cast<long long>(handled[handled.size() / 2]),
              static_cast<long long>(painted[painted.size() / 2]), static_cast<long long>(painted.back()));
    }
}

void WritingHelpTest::recallKeyIsOffWithoutAnXServer() {
    RecallKey key(*window_, *window_->controls().recallTimer);
    // The key is active only on the xcb platform; offscreen or any other platform leaves it off.
    QCOMPARE(key.active(), QGuiApplication::platformName() == QLatin1String("xcb"));
}

QTEST_MAIN(WritingHelpTest)
#include "writing_help_test.moc"
