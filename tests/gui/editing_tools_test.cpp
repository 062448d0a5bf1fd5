// Find and replace, the editor's context menu and tag keys, the variable save-path lookup and the
// line-end repair, driven on the real main window.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintillabase.h>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "common/qt/message_box.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/line_lock.h"
#include "preview/qt/preview_controller.h"
#include "preview/qt/preview_window.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

std::string numberedLines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

// "数据" in GBK, as a login script on disk holds it, and in UTF-8, as the editor shows it.
const char kDataGbk[] = "\xca\xfd\xbe\xdd";
// Lines shown in the editor must hold kDataUtf8 wherever the login script on disk holds kDataGbk.
const char kDataUtf8[] = "\xe6\x95\xb0\xe6\x8d\xae";

}  // namespace

// Each test gets a new main window with the editor focused, and MessageBoxScript answers and
// records its boxes. home_ lives for the whole run, so server trees and scripts written into it
// stay there for later tests.
class EditingToolsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void numberGoesToLineWithoutMovingCaret_data();
    void numberGoesToLineWithoutMovingCaret();
    void searchFindsOnlyAfterCaretWithCase_data();
    void searchFindsOnlyAfterCaretWithCase();
    void enterSearchesAgainFromTheMatch();
    void replaceAllCountsAndNeverLoops_data();
    void replaceAllCountsAndNeverLoops();
    void replaceOnceAndItsMessages();
    void boxSelectionGrowsOrClearsOnRelease();
    void tagKeysInsertAndPlaceCaret_data();
    void tagKeysInsertAndPlaceCaret();
    void tagKeysWaitWhilePopupShown();
    void contextMenuListsItemsAndEnablesBySelection();
    void deleteLineFromMenu_data();
    void deleteLineFromMenu();
    void lockLineKeepsOneMarker();
    void lockLineRefreshesPreviewOnlyWhenTicked();
    void menuPasteTakesTheDocumentsLineEnd_data();
    void menuPasteTakesTheDocumentsLineEnd();
    void openFileOpensTheReferencedScript();
    void enterReplacesMarkerWithDeclaredPath_data();
    void enterReplacesMarkerWithDeclaredPath();
    void missingLoginScriptReportsReadFailure();
    void repairGivesLoneCrAnLf();
    void changesAreReportedOnceWhenMade_data();
    void changesAreReportedOnceWhenMade();

private:
    void startWindow();
    EditorControl* editor() const { return window_->editor(); }
    QLineEdit* box(const char* name) const { return window_->control<QLineEdit>(name); }
    void click(const char* button) {
        QTest::mouseClick(window_->control<QPushButton>(button), Qt::LeftButton);
    }
    QString lastMessage() const {
        QStringList shown = MessageBoxScript::shown();
        return shown.isEmpty() ? QString() : shown.last();
    }
    QAction* menuAction(const QString& text) const;
    void setServerRoot(const QString& root);
    void writeLoginScript(const QByteArray& gbk);

    // home_ is the program's home and also holds the server trees and scripts the tests write.
    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
};

void EditingToolsTest::initTestCase() {
    QVERIFY(home_.isValid());
    // MIRSCRIPT_BIN_DIR comes from the build. If data2 was shipped beside the binary, it is copied
    // in before the home is put to use.
    const QString shipped = QStringLiteral(MIRSCRIPT_BIN_DIR "/data2");
    if (QFile::exists(shipped)) QVERIFY(QFile::copy(shipped, home_.filePath("data2")));
    test::useTestHome(home_);
}

void EditingToolsTest::init() {
    // The script is cleared after the window starts, so any box raised during startup does not
    // count against the test.
    startWindow();
    MessageBoxScript::clear();
}

void EditingToolsTest::cleanup() {
    MessageBoxScript::clear();
    // One No for each document, numbered 1 to count(), so every close question is answered without
    // saving.
    for (int i = 1; i <= window_->documents()->count(); ++i) MessageBoxScript::push(QMessageBox::No);
    window_->close();
    window_.reset();
    MessageBoxScript::clear();
}

// focusEditor gives the editor keyboard focus, so the key clicks below reach it.
void EditingToolsTest::startWindow() { QVERIFY(test::startWindow(window_, {.focusEditor = true})); }

// Returns the context menu 'tg' action whose text matches, or null if the menu or the action is
// missing.
QAction* EditingToolsTest::menuAction(const QString& text) const {
    auto* menu = window_->findChild<QMenu*>(QStringLiteral("tg"));
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0) == text) return a;
    return nullptr;
}

void EditingToolsTest::setServerRoot(const QString& root) {
    // Both the root box, when present, and the stored setting get the same root, so the two always
    // agree.
    if (auto* rootBox = window_->findChild<QLineEdit*>(QStringLiteral("编辑框6"))) rootBox->setText(root);
    appContext().settings().setText(setting::kServerRoot, root.toStdString());
}

// The login script where a Windows server tree keeps it, spelled in upper case.
void EditingToolsTest::writeLoginScript(const QByteArray& gbk) {
    // The tree is spelled in upper case, unlike the 'Mir200\\Envir\\MapQuest_def\\QManage.txt'
    // spelling in the read-failure message.
    QVERIFY(QDir(home_.path()).mkpath("server/MIR200/ENVIR/MAPQUEST_DEF"));
    QFile file(home_.filePath("server/MIR200/ENVIR/MAPQUEST_DEF/QMANAGE.TXT"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes go in unchanged, so the lookup reads GBK. QFile closes the file when it leaves
    // scope.
    file.write(gbk);
}

void EditingToolsTest::numberGoesToLineWithoutMovingCaret_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("firstLine");
    // Lines are typed 1-based, but firstVisibleLine is 0-based: '25' puts line index 24 at the
    // top.
    QTest::newRow("digits") << "25" << 24;
    QTest::newRow("full-width digits") << QStringLiteral("２５") << 24;
    QTest::newRow("digits then letters") << "12abc" << 11;
}

void EditingToolsTest::numberGoesToLineWithoutMovingCaret() {
    QFETCH(QString, typed);
    QFETCH(int, firstLine);
    editor()->setDocumentText(numberedLines(300));
    // The caret is set to 30 and the view is scrolled 100 lines, so the test shows Enter scrolls
    // the view without touching the caret.
    editor()->gotoPos(30);
    editor()->lineScroll(0, 100);
    box("编辑框2")->setText(typed);
    QTest::keyClick(box("编辑框2"), Qt::Key_Return);
    QCOMPARE(editor()->firstVisibleLine(), firstLine);
    QCOMPARE(editor()->currentPos(), 30L);
    QVERIFY(MessageBoxScript::shown().isEmpty());
}

// The text begins 'SENDMSG 1\r\n' (11 bytes), 'GIVE item\r\n' (11 bytes), 'TAKE -1\r\n'. So GIVE
// starts at 11 and '-1' starts at 22 + 5 = 27.
void EditingToolsTest::searchFindsOnlyAfterCaretWithCase_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<long>("caret");
    QTest::addColumn<long>("selectionStart");  // -1: "未找到"
    QTest::addColumn<bool>("caseCounts");      // 选择框4 "查找时忽略大小写" unticked
    QTest::newRow("after caret") << "GIVE" << 0L << 11L << false;
    // The only SENDMSG starts at 0, before the caret at 10, and the search looks only forward.
    QTest::newRow("only before caret") << "SENDMSG" << 10L << -1L << false;
    QTest::newRow("lower case finds upper by default") << "give" << 0L << 11L << false;
    QTest::newRow("lower case does not find upper when case counts") << "give" << 0L << -1L << true;
    // The text contains no '0', so '0' is searched as text and fails instead of being taken as a
    // line number. '-1' is likewise found as text at 27.
    QTest::newRow("zero is text") << "0" << 0L << -1L << false;
    QTest::newRow("negative number is text") << "-1" << 0L << 27L << false;
}

void EditingToolsTest::searchFindsOnlyAfterCaretWithCase() {
    QFETCH(QString, typed);
    QFETCH(long, caret);
    QFETCH(long, selectionStart);
    QFETCH(bool, caseCounts);
    // A row with caseCounts set unticks the ignore-case box.
    window_->control<QCheckBox>("选择框4")->setChecked(!caseCounts);
    std::string text = "SENDMSG 1\r\nGIVE item\r\nTAKE -1\r\n";
    for (int i = 0; i < 200; ++i) text += "#SAY\r\n";  // room to scroll the match to the top
    editor()->setDocumentText(text);
    editor()->gotoPos(caret);
    box("编辑框2")->setText(typed);
    click("按钮2");
    // A failed search shows exactly one box and leaves the caret where it was.
    if (selectionStart < 0) {
        QCOMPARE(MessageBoxScript::shown(), QStringList{QStringLiteral("未找到")});
        QCOMPARE(editor()->currentPos(), caret);
    } else {
        QVERIFY(MessageBoxScript::shown().isEmpty());
        QCOMPARE(editor()->selectionStart(), selectionStart);
        QCOMPARE(editor()->selectionEnd(), selectionStart + typed.size());
        // The matched line is scrolled to the top of the view.
        QCOMPARE(editor()->firstVisibleLine(), editor()->lineFromPosition(selectionStart));
    }
}

void EditingToolsTest::enterSearchesAgainFromTheMatch() {
    editor()->setDocumentText(numberedLines(5) + "#SAY\r\n" + numberedLines(100) + "#SAY\r\n");
    box("编辑框2")->setText("#SAY");
    QTest::keyClick(box("编辑框2"), Qt::Key_Return);
    QCOMPARE(editor()->lineFromPosition(editor()->selectionStart()), 5);
    QTest::keyClick(box("编辑框2"), Qt::Key_Return);
    QCOMPARE(editor()->lineFromPosition(editor()->selectionStart()), 106);
    QCOMPARE(editor()->firstVisibleLine() > 5, true);
    // Past the last match, a third search reports that nothing was found.
    QTest::keyClick(box("编辑框2"), Qt::Key_Return);
    QCOMPARE(lastMessage(), QStringLiteral("未找到"));
}

void EditingToolsTest::replaceAllCountsAndNeverLoops_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<long>("caret");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("count");
    // The replacement contains the find text. Replacing must skip past what it inserted, so three
    // a's give exactly three replacements and the loop ends.
    QTest::newRow("a to aa") << "a a a" << 0L << "a"
                             << "aa"
                             << "aa aa aa" << 3;
    // Each 'y' grows to 'yyy'. The search's end must move with the growing text so that the second
    // 'y' is still reached: 2 replacements.
    QTest::newRow("longer replacement reaches the end") << "x\r\nyy" << 0L << "y"
                                                        << "yyy"
                                                        << "x\r\nyyyyyy" << 2;
    // Caret 1 is inside the first 'ab', so only the second 'ab', from position 3, is replaced.
    QTest::newRow("before caret untouched") << "ab ab" << 1L << "ab"
                                            << "c"
                                            << "ab c" << 1;
    QTest::newRow("nothing to replace") << "abc" << 0L << "z"
                                        << "y"
                                        << "abc" << 0;
    // An empty replacement removes each '-', and the count is still 2.
    QTest::newRow("empty replacement deletes") << QStringLiteral("测-试-") << 0L << "-"
                                               << "" << QStringLiteral("测试") << 2;
}

void EditingToolsTest::replaceAllCountsAndNeverLoops() {
    QFETCH(QString, text);
    QFETCH(long, caret);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, result);
    QFETCH(int, count);
    editor()->setDocumentText(text.toStdString());
    editor()->gotoPos(caret);
    box("编辑框4")->setText(find);
    box("编辑框5")->setText(with);
    // Yes to the first question means replace every match from the caret on.
    MessageBoxScript::push(QMessageBox::Yes);
    click("按钮1");
    QCOMPARE(QString::fromStdString(editor()->text()), result);
    // The first box asks whether to replace all, once, or not at all. The second reports the
    // number of replacements.
    QCOMPARE(MessageBoxScript::shown(),
             (QStringList{QStringLiteral("是否从当前位置进行所有可能的替换?\r\n点击是进行全部替换 \r\n"
                                         "点击否只进行一次替换\r\n不替换请点取消"),
                          QStringLiteral("替换完华!\r\n总共替换%1次").arg(count)}));
    // One undo restores the original text, so the whole replace-all forms a single undo step.
    editor()->undo();
    QCOMPARE(QString::fromStdString(editor()->text()), text);
}

void EditingToolsTest::replaceOnceAndItsMessages() {
    editor()->setDocumentText("ab ab ab");
    editor()->gotoPos(1);
    box("编辑框4")->setText("ab");
    box("编辑框5")->setText("X");
    // No replaces only the next match after the caret, the 'ab' at 3. Only the question box is
    // shown, with no count.
    MessageBoxScript::push(QMessageBox::No);
    click("按钮1");
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("ab X ab"));
    QCOMPARE(MessageBoxScript::shown().size(), 1);

    // Cancel changes nothing.
    MessageBoxScript::push(QMessageBox::Cancel);
    click("按钮1");
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("ab X ab"));

    // From the end there is nothing left to match, so answering No ends in the not-found message.
    editor()->gotoPos(editor()->length());
    MessageBoxScript::clear();
    MessageBoxScript::push(QMessageBox::No);
    click("按钮1");
    QCOMPARE(lastMessage(), QStringLiteral("未找到"));
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("ab X ab"));

    MessageBoxScript::clear();
    // An empty find box is refused with its own message before any question is asked.
    box("编辑框4")->clear();
    click("按钮1");
    QCOMPARE(MessageBoxScript::shown(), QStringList{QStringLiteral("欲替换内容不能为空")});
}

void EditingToolsTest::boxSelectionGrowsOrClearsOnRelease() {
    // Sent straight to each box: 编辑框4 and 编辑框5 sit on a page that need not be showing.
    auto send = [](QLineEdit* b, QEvent::Type type, QPoint at) {
        // The release carries no held buttons, while the press carries the left button.
        QMouseEvent event(type, at, b->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(b, &event);
    };
    for (const char* name : {"编辑框2", "编辑框4", "编辑框5"}) {
        QLineEdit* b = box(name);
        QVERIFY2(b, name);
        b->setText(QStringLiteral("CHECK 测试"));
        // With a collapsed selection at 2, a release alone must grow the selection to the whole
        // text.
        b->setSelection(2, 2);
        send(b, QEvent::MouseButtonRelease, QPoint(b->width() - 4, b->height() / 2));
        QCOMPARE(b->selectedText(), b->text());
        // Pressing and releasing at one point while all the text is selected must clear the
        // selection rather than select everything again.
        const QPoint start(3, b->height() / 2);
        send(b, QEvent::MouseButtonPress, start);
        send(b, QEvent::MouseButtonRelease, start);
        QVERIFY2(!b->hasSelectedText(), name);
    }
}

void EditingToolsTest::tagKeysInsertAndPlaceCaret_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<long>("caret");
    // The text is '0123456789abc' with the caret at 10. The caret ends at 10 plus the length of
    // the tag's part before it: F2 '<$STR(' is 6, giving 16; F3 '<$HUMAN(' is 8, giving 18; F6
    // '<COLOR=' is 7, giving 17. F1, F4 and F5 stop just after '<', at 11.
    QTest::newRow("F1") << int(Qt::Key_F1) << "</@>" << 11L;
    QTest::newRow("F2") << int(Qt::Key_F2) << "<$STR()>" << 16L;
    QTest::newRow("F3") << int(Qt::Key_F3) << "<$HUMAN()>" << 18L;
    QTest::newRow("F4") << int(Qt::Key_F4) << "</AUTOCOLOR=>" << 11L;
    QTest::newRow("F5") << int(Qt::Key_F5) << "</SCOLOR=>" << 11L;
    QTest::newRow("F6") << int(Qt::Key_F6) << "<COLOR=>" << 17L;
}

void EditingToolsTest::tagKeysInsertAndPlaceCaret() {
    QFETCH(int, key);
    QFETCH(QString, tag);
    QFETCH(long, caret);
    editor()->setDocumentText("0123456789abc");
    editor()->gotoPos(10);
    QTest::keyClick(editor(), Qt::Key(key));
    QCOMPARE(QString::fromStdString(editor()->text()), "0123456789" + tag + "abc");
    QCOMPARE(editor()->currentPos(), caret);
    // Inserted text is a change like any other: closing must not lose it silently.
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
}

void EditingToolsTest::tagKeysWaitWhilePopupShown() {
    // The popup lists commands for a word being typed; a tag key waits until it is gone.
    editor()->setDocumentText("0123456789\n");
    editor()->gotoPos(editor()->length());
    auto* popup = window_->control<QWidget>("列表框");
    QVERIFY(popup);
    QTest::keyClicks(editor(), "#");
    QVERIFY(popup->isVisible());
    // While the popup shows, F2 inserts nothing.
    QTest::keyClick(editor(), Qt::Key_F2);
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("0123456789\n#"));
    // Escape closes the popup, and after that F2 inserts its tag as usual.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QTest::keyClick(editor(), Qt::Key_F2);
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("0123456789\n#<$STR()>"));
}

void EditingToolsTest::contextMenuListsItemsAndEnablesBySelection() {
    auto* menu = window_->findChild<QMenu*>(QStringLiteral("tg"));
    QVERIFY(menu);
    QStringList shown;
    // Separators are recorded as '-' so that the order of groups is compared too.
    for (QAction* a : menu->actions()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(shown, (QStringList{"剪切",
                                 "复制",
                                 "粘帖",
                                 "全选",
                                 "-",
                                 "删除",
                                 "删除一行",
                                 "选择一行",
                                 "打开文件",
                                 "-",
                                 "插入</@>\tF1",
                                 "插入<$STR()>\tF2",
                                 "插入<$HUMAN()>\tF3",
                                 "插入</AUTOCOLOR=>\tF4",
                                 "插入</SCOLOR=>\tF5",
                                 "插入<COLOR=>\tF6",
                                 "锁定当前行\tF9",
                                 "-",
                                 "以 GBK 编码重新读入",
                                 "以 UTF-8 编码重新读入"}));

    editor()->setDocumentText("GIVE item\r\n");
    editor()->gotoPos(3);
    // Right-click with the caret at 3 and nothing selected. QTRY_VERIFY waits for the menu to
    // appear.
    QTest::mousePress(editor()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QTRY_VERIFY(menu->isVisible());
    QStringList disabled;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->isEnabled()) disabled << a->text();
    // With no selection, exactly the three actions that need a selection are disabled.
    QCOMPARE(disabled, (QStringList{"剪切", "复制", "删除"}));
    menu->hide();

    // With 'GIVE' selected every action is enabled, and the right-click must neither move nor drop
    // the selection.
    editor()->setSel(0, 4);
    QTest::mousePress(editor()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QTRY_VERIFY(menu->isVisible());
    for (QAction* a : menu->actions()) QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    QCOMPARE(editor()->selectionStart(), 0L);
    QCOMPARE(editor()->selectionEnd(), 4L);
    menu->hide();
}

void EditingToolsTest::deleteLineFromMenu_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<long>("caret");
    QTest::addColumn<QString>("result");
    // Caret 6 lies in 'two', and the whole line goes with its line end. On the last line, the line
    // end before it stays behind.
    QTest::newRow("middle line") << "one\r\ntwo\r\nthree" << 6L << "one\r\nthree";
    QTest::newRow("last line") << "one\r\ntwo" << 6L << "one\r\n";
    QTest::newRow("LF line ends keep the next line") << "one\ntwo\nthree" << 5L << "one\nthree";
}

void EditingToolsTest::deleteLineFromMenu() {
    QFETCH(QString, text);
    QFETCH(long, caret);
    QFETCH(QString, result);
    editor()->setDocumentText(text.toStdString());
    editor()->gotoPos(caret);
    QAction* action = menuAction(QStringLiteral("删除一行"));
    QVERIFY(action);
    action->trigger();
    QCOMPARE(QString::fromStdString(editor()->text()), result);
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
}

void EditingToolsTest::lockLineKeepsOneMarker() {
    editor()->setDocumentText(numberedLines(12));
    editor()->gotoPos(editor()->positionFromLine(5) + 2);
    QTest::keyClick(editor(), Qt::Key_F9);
    editor()->gotoPos(editor()->positionFromLine(9));
    menuAction(QStringLiteral("锁定当前行"))->trigger();
    QCOMPARE(window_->findChild<LineLock*>()->line(), 9);
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_MARKERNEXT, 0, 1 << 1), 9L);
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_MARKERNEXT, 10, 1 << 1), -1L);
    // Placing a marker is not a text change.
    QVERIFY(!window_->documents()->isModified(window_->documents()->current()));
}

void EditingToolsTest::lockLineRefreshesPreviewOnlyWhenTicked() {
    auto* lock = window_->findChild<LineLock*>();
    auto* preview = window_->findChild<PreviewController*>(QStringLiteral("preview"));
    QVERIFY(lock && preview);
    QSignalSpy locked(lock, &LineLock::locked);
    editor()->setDocumentText(numberedLines(4));
    auto* visual = window_->control<QCheckBox>("选择框1");
    // With the box unticked, F9 still emits locked but places nothing in the preview.
    visual->setChecked(false);
    QTest::keyClick(editor(), Qt::Key_F9);
    QCOMPARE(locked.count(), 1);
    QVERIFY(preview->ensureWindow()->placedObjects().empty());
    visual->setChecked(true);
    QTest::keyClick(editor(), Qt::Key_F9);
    QCOMPARE(locked.count(), 2);
    // Once ticked, the second lock fills the preview. The window already exists, so
    // previewWindow() can be read.
    QVERIFY(!preview->previewWindow()->placedObjects().empty());
}

void EditingToolsTest::menuPasteTakesTheDocumentsLineEnd_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("after");
    // Pasted lines take the script's own line end, whatever the clipboard used. The Enter after
    // the paste then adds one more line end of the same kind, before the file's own text.
    QTest::newRow("LF script, CR LF clipboard")
        << QByteArray("a\nb\n") << QStringLiteral("x\r\ny") << QByteArray("x\ny\na\nb\n");
    QTest::newRow("CR LF script, LF clipboard")
        << QByteArray("a\r\nb\r\n") << QStringLiteral("x\ny") << QByteArray("x\r\ny\r\na\r\nb\r\n");
    // In a CR script, both the CR LF and the LF in the clipboard become CR: 'x\ry\rz', then
    // Enter's '\r', then 'a\rb\r'.
    QTest::newRow("CR script, mixed clipboard")
        << QByteArray("a\rb\r") << QStringLiteral("x\r\ny\nz") << QByteArray("x\ry\rz\ra\rb\r");
}

void EditingToolsTest::menuPasteTakesTheDocumentsLineEnd() {
    QFETCH(QByteArray, file);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, after);
    QFile script(home_.filePath("ends.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(file);
    script.close();
    // The script is loaded into the current document, so its line ends come from the file.
    QVERIFY(window_->documents()->loadFileIntoCurrent(script.fileName().toStdString()));
    QApplication::clipboard()->setText(clipboard);
    editor()->gotoPos(0);
    menuAction(QStringLiteral("粘帖"))->trigger();
    // Enter after the paste still writes the document's line end.
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(QByteArray::fromStdString(editor()->text()), after);
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));
}

void EditingToolsTest::openFileOpensTheReferencedScript() {
    QVERIFY(QDir(home_.path()).mkpath("browsed/Mir200/Envir/QuestDiary"));
    QFile file(home_.filePath("browsed/Mir200/Envir/QuestDiary/called.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[@main]\r\n#SAY\r\n");
    file.close();
    setServerRoot(home_.path() + "/browsed");
    editor()->setDocumentText("#ACT\r\n#CALL [\\called.txt] @main\r\n");
    editor()->gotoPos(editor()->positionFromLine(1) + 3);
    const int before = window_->documents()->count();
    menuAction(QStringLiteral("打开文件"))->trigger();
    // The script opens in one new document, which becomes current and shows the file's text.
    QCOMPARE(window_->documents()->count(), before + 1);
    QCOMPARE(QString::fromStdString(editor()->text()), QStringLiteral("[@main]\r\n#SAY\r\n"));
}

void EditingToolsTest::enterReplacesMarkerWithDeclaredPath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");     // the line after Enter, without its line end
    QTest::addColumn<QString>("message");  // empty: no message
    // same is empty: no box is expected for that row.
    const QString same;
    // 'myvar' matches 'MYVAR' even though it is declared after two spaces. The GBK name in the
    // declared path arrives in the editor as UTF-8.
    QTest::newRow("lower-case name, upper-case login script")
        << "SAVEVAR HUMAN myvar #xm"
        << QStringLiteral("SAVEVAR HUMAN myvar ..\\QuestDiary\\") + QString::fromUtf8(kDataUtf8) + ".TXT"
        << same;
    // A lower-case declaration matches an upper-case name just as well.
    QTest::newRow("upper-case name, lower-case login script") << "SAVEVAR HUMAN LOWVAR #xm"
                                                              << "SAVEVAR HUMAN LOWVAR ..\\low.txt" << same;
    // A one-letter name. The result keeps the tab that separates name and path in the declaration.
    QTest::newRow("one-byte name") << "SAVEVAR HUMAN A #xm"
                                   << "SAVEVAR HUMAN A\t..\\a.txt" << same;
    // '#xmz' is not the marker, so the line stays as typed.
    QTest::newRow("marker inside a longer word") << "SAVEVAR HUMAN myvar #xmz"
                                                 << "SAVEVAR HUMAN myvar #xmz" << same;
    QTest::newRow("no name") << "SAVEVAR HUMAN #xm"
                             << "SAVEVAR HUMAN #xm" << same;
    QTest::newRow("no save command") << "SENDMSG 5 #xm"
                                     << "SENDMSG 5 #xm" << same;
    // A declared path that does not end in .txt is not used, and no message is shown.
    QTest::newRow("declared without .txt") << "SAVEVAR HUMAN NOTXT #xm"
                                           << "SAVEVAR HUMAN NOTXT #xm" << same;
    // The message gives the name in upper case, inside a LOADVAR line.
    QTest::newRow("undeclared") << "SAVEVAR HUMAN nothere #xm"
                                << "SAVEVAR HUMAN nothere #xm"
                                << QStringLiteral("未找到自定义变量:<LOADVAR HUMAN NOTHERE>的保存路径!");
}

void EditingToolsTest::enterReplacesMarkerWithDeclaredPath() {
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QFETCH(QString, message);
    // The script is rewritten for each row at the same place in the shared home.
    writeLoginScript(QByteArray("[@login]\r\nLOADVAR HUMAN  MYVAR ..\\QuestDiary\\") + kDataGbk +
                     ".TXT 0\r\nloadvar human lowvar ..\\low.txt\r\nLOADVAR HUMAN A\t..\\a.txt\r\n"
                     "LOADVAR HUMAN NOTXT ..\\none\r\nLOADVAR HUMAN OTHER ..\\other.txt\r\n");
    // Typed as a Windows user would, against a tree spelled in upper case.
    setServerRoot(home_.path() + "\\server");
    editor()->setDocumentText("#ACT\r\n");
    editor()->gotoPos(editor()->length());
    QTest::keyClicks(editor(), typed);
    QTest::keyClick(editor(), Qt::Key_Return);
    // lastMessage() is empty when no box was shown, which matches the rows that expect none.
    QCOMPARE(lastMessage(), message);
    QCOMPARE(QString::fromStdString(editor()->lineText(1)).trimmed(), line);
    // Three lines: #ACT, the typed line, and the empty line Enter opens.
    QCOMPARE(editor()->lineCount(), 3);
}

void EditingToolsTest::missingLoginScriptReportsReadFailure() {
    const QString root = home_.path() + "/no-server";
    setServerRoot(root);
    // Twice: a failed read is reported again on every Enter, so exactly two boxes appear.
    for (int i = 0; i < 2; ++i) {
        editor()->setDocumentText("SAVEVAR HUMAN V #xm");
        editor()->gotoPos(editor()->length());
        QTest::keyClick(editor(), Qt::Key_Return);
        // The message spells the path with backslashes and its own mixed case, even though the
        // root was given with '/'.
        QCOMPARE(lastMessage(),
                 root + QStringLiteral("\\Mir200\\Envir\\MapQuest_def\\QManage.txt\r\n读入失败!"));
    }
    QCOMPARE(MessageBoxScript::shown().size(), 2);
}

void EditingToolsTest::repairGivesLoneCrAnLf() {
    // Three lone CRs and one CR LF.
    editor()->setDocumentText("[@main]\r#SAY\rHello\\\r\n<close/@exit>\r");
    editor()->gotoPos(8);  // start of "#SAY"
    click("按钮11");
    // Each lone CR gains an LF, while the CR LF after 'Hello\\' is left as it is.
    QCOMPARE(QString::fromStdString(editor()->text()),
             QStringLiteral("[@main]\r\n#SAY\r\nHello\\\r\n<close/@exit>\r\n"));
    // One LF was added before the caret's place, so position 8 becomes 9.
    QCOMPARE(editor()->currentPos(), 9L);
    QVERIFY(window_->documents()->isModified(window_->documents()->current()));

    // A single undo takes back the whole repair.
    editor()->undo();
    QCOMPARE(QString::fromStdString(editor()->text()),
             QStringLiteral("[@main]\r#SAY\rHello\\\r\n<close/@exit>\r"));
}

// The editor reports insertions and deletions itself (after Scintilla's before-change
// notifications): each must arrive once, by the time the key or call returns, with the change
// already in the text, and with what Scintilla's own after-change notification carried.
void EditingToolsTest::changesAreReportedOnceWhenMade_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("insertion");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("linesAdded");
    QTest::addColumn<int>("performed");
    // Every row except undo expects the user-action flag.
    const int user = QsciScintillaBase::SC_PERFORMED_USER;
    // The text is "line 1\r\nline 2\r\nline 3\r\n", the caret after "line 1".
    QTest::newRow("letter") << "x" << true << 6 << QByteArray("x") << 0 << user;
    // Enter at 6 inserts CR LF and adds one line.
    QTest::newRow("Enter") << "enter" << true << 6 << QByteArray("\r\n") << 1 << user;
    // Backspace at 6 deletes the '1' at 5.
    QTest::newRow("Backspace") << "backspace" << false << 5 << QByteArray("1") << 0 << user;
    // Delete at 6 removes the line end and joins two lines, so linesAdded is -1.
    QTest::newRow("Delete of a line end") << "delete" << false << 6 << QByteArray("\r\n") << -1 << user;
    QTest::newRow("paste") << "paste" << true << 6 << QByteArray("ab\r\ncd") << 1 << user;
    // This row first inserts 'zz\r\n' at 0. Undoing that is a deletion of those 4 bytes at 0,
    // flagged as undo.
    QTest::newRow("undo of an insertion")
        << "undo" << false << 0 << QByteArray("zz\r\n") << -1 << int(QsciScintillaBase::SC_PERFORMED_UNDO);
    QTest::newRow("program insertion") << "insert" << true << 8 << QByteArray("\xe6\x95\xb0") << 0 << user;
}

void EditingToolsTest::changesAreReportedOnceWhenMade() {
    QFETCH(QString, action);
    QFETCH(bool, insertion);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    QFETCH(int, linesAdded);
    QFETCH(int, performed);
    EditorControl* e = editor();
    e->setDocumentText(numberedLines(3));
    e->gotoPos(6);
    if (action == "undo") e->insertTextAt(0, "zz\r\n");
    // The clipboard is filled for the paste row: 'ab\r\ncd' adds one line at 6.
    QApplication::clipboard()->setText(QStringLiteral("ab\r\ncd"));

    // lengthThen records the document length at the moment the notification arrived.
    struct Report {
        int type, position, length, linesAdded;
        QByteArray bytes;
        long lengthThen;
    };
    std::vector<Report> reports;
    const auto connection =
        connect(e, &QsciScintillaBase::SCN_MODIFIED, this,
                [&](int pos, int type, const char* text, int len, int added) {
                    // Only insertions and deletions are recorded, leaving out any other kind of
                    // modification.
                    if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))
                        reports.push_back({type, pos, len, added, text ? QByteArray(text, len) : QByteArray(),
                                           e->length()});
                });
    int edits = 0;
    // Counts textEdited, which must fire once for the single change.
    const auto editConnection = connect(e, &EditorControl::textEdited, this, [&] { ++edits; });
    if (action == "x") QTest::keyClick(e, Qt::Key_X);
    else if (action == "enter") QTest::keyClick(e, Qt::Key_Return);
    else if (action == "backspace") QTest::keyClick(e, Qt::Key_Backspace);
    else if (action == "delete") QTest::keyClick(e, Qt::Key_Delete);
    else if (action == "paste") QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    else if (action == "undo") e->undo();
    else if (action == "insert") e->insertTextAt(8, "\xe6\x95\xb0");
    disconnect(connection);
    disconnect(editConnection);

    // Exactly one insertion or deletion must be reported for the action.
    QCOMPARE(reports.size(), size_t(1));
    const Report& r = reports.front();
    const int kind = insertion ? QsciScintillaBase::SC_MOD_INSERTTEXT : QsciScintillaBase::SC_MOD_DELETETEXT;
    QCOMPARE(r.type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT), kind);
    // The performed bits must include the row's flag: user action or undo.
    QCOMPARE(r.type & performed, performed);
    QCOMPARE(r.position, position);
    QCOMPARE(r.length, int(bytes.size()));
    QCOMPARE(r.bytes, bytes);
    QCOMPARE(r.linesAdded, linesAdded);
    QCOMPARE(r.lengthThen, e->length());  // reported after the change, not before
    QCOMPARE(edits, 1);
}

QTEST_MAIN(EditingToolsTest)
#include "editing_tools_test.moc"
