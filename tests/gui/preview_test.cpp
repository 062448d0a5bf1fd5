// The dialog preview on the real windows: what it lays out after the locked line and when, the
// sample values typed into markers, the jumps of dialog buttons, hovering, the window commands
// with their settings, and the check box that shows and hides it.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/file_dialog.h"
#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/line_lock.h"
#include "preview/qt/dialog_reader.h"
#include "preview/qt/preview_controller.h"
#include "preview/qt/preview_surface.h"
#include "preview/qt/preview_window.h"
#include "preview/qt/surface_object.h"
#include "script/qt/script_view_controller.h"
#include "support/test_home.h"
#include "support/test_window.h"

using namespace ms;

namespace {

// GBK words of the fixtures.
const std::string kHello = "\xc4\xe3\xba\xc3";  // 你好
const std::string kBye = "\xd4\xd9\xbc\xfb";    // 再见
const std::string kOk = "\xc8\xb7\xb6\xa8";     // 确定
const std::string kYes = "\xca\xc7";            // 是
const std::string kNo = "\xb7\xf1";             // 否
const std::string kTail = "\xce\xb2";           // 尾

// Joins the lines with CR LF between them and none after the last, so {"a", "b"} gives "a\r\nb"
// and an empty list gives an empty string; a script that needs a final break ends with an empty
// element.
std::string lines(const std::vector<std::string>& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) out += (i ? "\r\n" : "") + text[i];
    return out;
}

// Filler lines after the given ones, so labels far down can scroll to the top.
std::vector<std::string> padded(std::vector<std::string> text, size_t total) {
    while (text.size() < total) text.push_back(";" + std::to_string(text.size()));
    // The text arrives by value, so the caller's list is untouched; fillers are comments numbered
    // by the index they take, e.g. eight lines padded to 300 gain ";8" through ";299", and a list
    // already at or over the total comes back unchanged.
    return text;
}

// Scans row by row and returns at the first pixel that passes the test; an empty picture has no
// rows and gives false.
bool hasPixel(const QImage& picture, bool (*test)(QColor)) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (test(picture.pixelColor(x, y))) return true;
    return false;
}
// A colour counts as red only with red over 160 and green and blue both under 80: (200, 40, 40)
// passes, (200, 100, 40) does not.
bool reddish(QColor c) { return c.red() > 160 && c.green() < 80 && c.blue() < 80; }
// Yellow here needs red and green both over 160 and blue under 80, so a pixel can never be both
// reddish and yellowish.
bool yellowish(QColor c) { return c.red() > 160 && c.green() > 160 && c.blue() < 80; }

}  // namespace

// Each test gets a fresh main window from init and loses it in cleanup, while the temporary home
// and the count of written scripts last for the whole run.
class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstActivationCreatesTheHiddenWindow();
    void checkBoxShowsAndClosingHides();
    void noLayoutWhileUnticked();
    void noRelayoutWhileTheTextIsUnchanged();
    void typedValueStaysAndClosesUpItsLine();
    void cancelledValueChangesNothing();
    void lineLockKeyLaysOutTheDialogAfterIt();
    void buttonJumpsToItsLabel();
    void buttonWithoutLabelTellsSo();
    void hoverTurnsButtonsRedAndBack();
    void dialogEndsAtTheNextSection_data();
    void dialogEndsAtTheNextSection();
    void lockingTheLastLineShowsOnlyTheBackground();
    void longDialogIsReadWhole();
    void colourCyclingCaptionAnimates();
    void calibrationMovesTheNextLayout();
    void calibrationCancelledHalfwayChangesNothing();
    void customSizeAndDialogSizes();
    void backgroundPictureOrNothing();

private:
    // Writes the GBK bytes to a new file in the home, loads it into the current document and
    // settles, so the features have seen the new text before the test goes on.
    void load(const std::string& gbk);
    // The editor reports UI updates, which the features follow, when it paints; a change made
    // from outside its own calls is reported from the event queue. Both happen here and now.
    void settle() {
        QCoreApplication::sendPostedEvents();
        editor()->viewport()->repaint();
    }
    void tick(bool on);
    void lockTo(int line);
    void clickObject(int id);
    // A pointer move over the surface without buttons (the offscreen platform moves no cursor).
    void movePointer(QPoint at);
    // Texts and pictures of the placed objects, in layout order.
    QStringList shownTexts() const;
    // Returns the id of the match with index nth, counting from zero, or 0 when there are fewer
    // matches; the tests read 0 as not found.
    int placedWithName(const GbkText& name, int nth = 0) const;

    EditorControl* editor() const { return window_->editor(); }
    QCheckBox* box() const { return window_->control<QCheckBox>("选择框1"); }
    // Checks window_ first, so it may be called after the window is gone and then gives nullptr.
    PreviewController* previewController() const {
        return window_ ? window_->findChild<PreviewController*>(QStringLiteral("preview")) : nullptr;
    }
    // Asks the controller through ensureWindow rather than previewWindow, so the helpers ask for
    // the window to exist instead of only reading whether it does.
    PreviewWindow* preview() const { return previewController()->ensureWindow(); }
    PreviewSurface* surface() const { return preview()->surface(); }

    QTemporaryDir home_;
    std::unique_ptr<MainWindow> window_;
    // Only ever counts up, across tests too, so every load writes a file name not used before in
    // the run.
    int files_ = 0;
};

// Runs once: all tests share the redirected home, and file dialogs are answered from
// FileDialogScript from here on.
void PreviewTest::initTestCase() {
    QVERIFY(home_.isValid());
    test::useTestHome(home_);
    FileDialogScript::enable();
}

void PreviewTest::init() {
    // Removing the settings file before each window starts drops stored origin, line height and
    // background picture, so a test sees only the values it sets; the calibration tests check that
    // stored values are empty.
    QFile::remove(home_.filePath("jbpz.ini"));
    appContext().settings().setSeveralInstances(true);
    // The tests compare the shown messages exactly, so answers and texts left by an earlier test
    // are dropped first.
    MessageBoxScript::clear();
    QVERIFY(test::startWindow(
        window_, {.afterStartUp = [this] { window_->commands()->replace(window_->commands()->table(), 3); },
                  .focusEditor = true}));
    // Every helper below reaches the preview through this controller, so the test stops here if it
    // is missing.
    QVERIFY(previewController());
}

void PreviewTest::cleanup() {
    // Documents are numbered from 1 to count; one No answer is queued per modified document, ready
    // for any question the close below asks.
    for (int i = 1; i <= window_->documents()->count(); ++i)
        if (window_->documents()->isModified(i)) MessageBoxScript::push(QMessageBox::No);
    // The guarded pointer is taken while the window still lives, so the check after the reset can
    // see whether the controller went with it.
    const QPointer<PreviewController> controller = previewController();
    window_->close();
    window_.reset();
    QVERIFY(!controller);  // goes with its window
}

void PreviewTest::load(const std::string& gbk) {
    // ++files_ makes names s1.txt, s2.txt and so on, so a second load in one test opens another
    // file, not the same path again.
    const QString path = test::writeHomeFile(home_, QStringLiteral("s%1.txt").arg(++files_), gbk);
    QVERIFY(!path.isEmpty());
    QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
    settle();
}

void PreviewTest::tick(bool on) {
    // Clicks only when the state differs, so tick(true) on a ticked box sends nothing; the compare
    // then confirms that the single click was enough.
    if (box()->isChecked() != on)
        QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(6, box()->height() / 2));
    QCOMPARE(box()->isChecked(), on);
}

void PreviewTest::lockTo(int line) {
    // The preview is refreshed right after the lock, so its layout is done before the test reads
    // it, without waiting for settle.
    window_->findChild<LineLock*>()->lock(line);
    previewController()->refreshPreview();
}

void PreviewTest::clickObject(int id) {
    // Aims two pixels right of and four below the object's scene corner, inside it rather than on
    // its edge: an object at (24, 25) is clicked at scene (26, 29), mapped into viewport
    // coordinates.
    const QPoint at = surface()->mapFromScene(QPointF(surface()->xOf(id) + 2, surface()->yOf(id) + 4));
    QTest::mouseClick(surface()->viewport(), Qt::LeftButton, {}, at);
    settle();
}

void PreviewTest::movePointer(QPoint at) {
    // No button is down during the move, so the surface sees hovering and not a drag.
    QMouseEvent move(QEvent::MouseMove, at, surface()->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface()->viewport(), &move);
    settle();
}

QStringList PreviewTest::shownTexts() const {
    QStringList texts;
    for (int id : preview()->placedObjects()) {
        const SurfaceObject* o = surface()->object(id);
        // An object with frames is a picture and is listed by its width, e.g. "<picture 40>"; any
        // other object is listed by its text.
        texts << (o->frameCount() ? QStringLiteral("<picture %1>").arg(o->width()) : o->text());
    }
    return texts;
}

int PreviewTest::placedWithName(const GbkText& name, int nth) const {
    for (int id : preview()->placedObjects())
        if (surface()->nameOf(id) == name && nth-- == 0) return id;
    return 0;
}

void PreviewTest::firstActivationCreatesTheHiddenWindow() {
    QVERIFY(previewController()->previewWindow());
    QVERIFY(!previewController()->previewWindow()->isVisible());
    QCOMPARE(preview()->objectName(), QStringLiteral("window2"));
    QCOMPARE(surface()->objectName(), QStringLiteral("动画框1"));
    // The surface's first geometry is 394 by 156 at y 12; customSizeAndDialogSizes starts from the
    // same size.
    QCOMPARE(surface()->geometry(), QRect(0, 12, 394, 156));
    const char* buttons[][2] = {{"按钮10", "更换背景"},
                                {"按钮5", "小对话框"},
                                {"按钮6", "大对话框"},
                                {"按钮7", "自定义"},
                                {"按钮8", "坐标效对"}};
    for (const auto& [form, text] : buttons) {
        auto* button = preview()->findChild<QPushButton*>(QString::fromUtf8(form));
        QVERIFY2(button, form);
        QCOMPARE(button->text(), QString::fromUtf8(text));
    }
}

void PreviewTest::checkBoxShowsAndClosingHides() {
    tick(true);
    QVERIFY(preview()->isVisible());
    // Closing the window itself, not unticking, must clear the box and leave the window object in
    // place.
    preview()->close();
    QVERIFY(!preview()->isVisible());
    QVERIFY(!box()->isChecked());
    QVERIFY(previewController()->previewWindow());  // hidden, not destroyed
    tick(true);
    QVERIFY(preview()->isVisible());
    tick(false);
    QVERIFY(!preview()->isVisible());
}

void PreviewTest::noLayoutWhileUnticked() {
    load(lines({"[@main]", kHello, "#ACT"}));
    // Position 3 lies inside [@main] on the first line, so the typed abc changes the script, which
    // would lay out a dialog if the box were ticked.
    editor()->setSel(3, 3);
    QTest::keyClicks(editor(), "abc");
    settle();
    QVERIFY(preview()->placedObjects().empty());
    QCOMPARE(surface()->objectCount(), 0);
    tick(true);  // ticking shows, it does not lay out
    QCOMPARE(surface()->objectCount(), 0);
}

void PreviewTest::noRelayoutWhileTheTextIsUnchanged() {
    load(lines({"[@main]", kHello + "<$STR(S1)>" + kBye + "\\", "<" + kOk + "/@main>", "#ACT", "CLOSE"}));
    tick(true);
    editor()->setSel(0, 0);
    settle();
    const std::vector<int> first = preview()->placedObjects();
    // Only the first and third texts are checked: elements 1 and 3 are taken from the result
    // itself, for the marker and the button, so any text there passes.
    QCOMPARE(shownTexts(), (QStringList{QString::fromStdString(toUtf8(kHello)), shownTexts()[1],
                                        QString::fromStdString(toUtf8(kBye)), shownTexts()[3]}));
    // Caret moves and edits outside the dialog keep every object.
    editor()->setSel(editor()->positionFromLine(4), editor()->positionFromLine(4));
    QTest::keyClicks(editor(), "x");
    editor()->setSel(2, 2);
    settle();
    QCOMPARE(preview()->placedObjects(), first);
    // An edit inside the dialog lays it out again.
    editor()->setSel(editor()->positionFromLine(1), editor()->positionFromLine(1));
    QTest::keyClicks(editor(), "A");
    settle();
    QVERIFY(preview()->placedObjects() != first);
    QCOMPARE(surface()->object(preview()->placedObjects()[0])->text(),
             QString::fromStdString("A" + toUtf8(kHello)));
}

void PreviewTest::typedValueStaysAndClosesUpItsLine() {
    // Line 1: two markers and a tail; line 2 below must not move.
    load(lines({"[@main]", "<$STR(A)><$HUMAN(B)>" + kTail + "\\" + kBye, "#ACT"}));
    tick(true);
    lockTo(0);
    const int firstMarker = placedWithName(GbkText(VariableMarker), 0);
    const int secondMarker = placedWithName(GbkText(VariableMarker), 1);
    QVERIFY(firstMarker && secondMarker);
    const std::vector<int> placed = preview()->placedObjects();
    const int tail = placed[2], nextLine = placed[3];
    const int nextLineX = surface()->xOf(nextLine), nextLineY = surface()->yOf(nextLine);
    // Before any value the first marker spans x 0 to 24, so the second one starts at 24.
    QCOMPARE(surface()->xOf(secondMarker), 24);

    // The queued text answers the prompt the click opens; five wide characters make the marker
    // wider than its first 24.
    MessageBoxScript::pushText(QStringLiteral("一二三四五"));
    clickObject(firstMarker);
    QTRY_COMPARE(MessageBoxScript::pending(), 0);
    QVERIFY(MessageBoxScript::shown().contains(QStringLiteral("输入欲修改娈量的值")));
    const int width = surface()->widthOf(firstMarker);
    QVERIFY2(width > 24, qPrintable(QString::number(width)));
    // Later objects on the line shift by the new width: a first marker grown to 60 moves the
    // second from 24 to 60 and the tail to 60 plus the second's width.
    QCOMPARE(surface()->xOf(secondMarker), width);
    QCOMPARE(surface()->xOf(tail), width + surface()->widthOf(secondMarker));
    QCOMPARE(surface()->xOf(nextLine), nextLineX);
    QCOMPARE(surface()->yOf(nextLine), nextLineY);

    // The caret moves, the text stays: the value stays too.
    editor()->setSel(editor()->positionFromLine(2), editor()->positionFromLine(2));
    settle();
    QCOMPARE(preview()->placedObjects(), placed);
    QCOMPARE(surface()->widthOf(firstMarker), width);
}

void PreviewTest::cancelledValueChangesNothing() {
    load(lines({"[@main]", "<$USERNAME>" + kTail, "#ACT"}));
    tick(true);
    lockTo(0);
    const int marker = placedWithName(GbkText(VariableMarker));
    const QImage before = surface()->object(marker)->currentPicture();
    // The false marks this answer as a cancelled prompt: neither the marker's picture nor the
    // position 24 of the next object may change.
    MessageBoxScript::pushText(QString(), false);
    clickObject(marker);
    QTRY_COMPARE(MessageBoxScript::pending(), 0);
    QCOMPARE(surface()->object(marker)->currentPicture(), before);
    QCOMPARE(surface()->xOf(preview()->placedObjects()[1]), 24);
}

void PreviewTest::lineLockKeyLaysOutTheDialogAfterIt() {
    load(lines({"[@main]", kHello, "", "[@next]", kBye}));
    tick(true);
    editor()->setSel(editor()->positionFromLine(3), editor()->positionFromLine(3));
    QTest::keyClick(editor(), Qt::Key_F9);
    settle();
    QCOMPARE(window_->findChild<LineLock*>()->line(), 3);
    QCOMPARE(shownTexts(), QStringList{QString::fromStdString(toUtf8(kBye))});
}

void PreviewTest::buttonJumpsToItsLabel() {
    load(lines(padded(
        {"[@main]", "<" + kOk + "/@next>", "#ACT", "", "[@next]", kYes + "\\", "<" + kNo + "/@main>", "#ACT"},
        300)));
    tick(true);
    editor()->setSel(0, 0);
    settle();
    QCOMPARE(window_->findChild<ScriptViewController*>()->segments().findLabel("[@next]"),
             std::optional<int>(4));
    lockTo(0);
    // The jump must move the lock and the view to the label while the caret stays where it was.
    const long caret = editor()->currentPos();
    // A button's name is the marker, the caption, the marker again and the target label.
    const GbkText name = GbkText(ButtonMarker) + kOk + GbkText(ButtonMarker) + "@next";
    const int button = placedWithName(name);
    QVERIFY(button);
    clickObject(button);
    QTRY_COMPARE(window_->findChild<LineLock*>()->line(), 4);
    QCOMPARE(editor()->firstVisibleLine(), 4);
    QCOMPARE(editor()->currentPos(), caret);
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_MARKERGET, 4) & (1 << sci::kLockedLineMarker),
             1 << sci::kLockedLineMarker);
    QCOMPARE(editor()->send(QsciScintillaBase::SCI_MARKERGET, 0) & (1 << sci::kLockedLineMarker), 0);
    auto* list = window_->control<QListWidget>("列表框1");
    QCOMPARE(list->currentItem()->text(), QStringLiteral("[@next]"));
    // The jump laid out the dialog of [@next].
    QCOMPARE(shownTexts().first(), QString::fromStdString(toUtf8(kYes)));
    QVERIFY(MessageBoxScript::shown().isEmpty());
}

void PreviewTest::buttonWithoutLabelTellsSo() {
    load(lines({"[@main]", "<" + kOk + "/@main>", "#ACT"}));
    tick(true);
    lockTo(1);  // nothing after line 1 but "#ACT"
    // Clearing the segments forgets the labels of the first file; the second file has only
    // [@other], so the button's @main target cannot be found.
    window_->findChild<ScriptViewController*>()->segments().clear();
    load(lines({"[@other]", "<" + kOk + "/@main>", "#ACT"}));
    lockTo(0);
    const int button = placedWithName(GbkText(ButtonMarker) + kOk + GbkText(ButtonMarker) + "@main");
    QVERIFY(button);
    clickObject(button);
    // A failed jump shows one message naming the label and leaves the lock where it was.
    QTRY_COMPARE(MessageBoxScript::shown(), QStringList{QStringLiteral("[@main]    不存在!")});
    QCOMPARE(window_->findChild<LineLock*>()->line(), 0);
}

void PreviewTest::hoverTurnsButtonsRedAndBack() {
    load(lines({"[@main]", "<" + kOk + "/@main>" + kTail, "#ACT"}));
    tick(true);
    lockTo(0);
    const int button = preview()->placedObjects()[0];
    QVERIFY(hasPixel(surface()->object(button)->currentPicture(), yellowish));
    const QPoint over =
        surface()->mapFromScene(QPointF(surface()->xOf(button) + 3, surface()->yOf(button) + 5));
    movePointer(over);
    QTRY_VERIFY(hasPixel(surface()->object(button)->currentPicture(), reddish));
    // Viewport point (300, 140) is used as a point off the button; the colour must go back to
    // yellow with no red left.
    movePointer(QPoint(300, 140));
    QTRY_VERIFY(hasPixel(surface()->object(button)->currentPicture(), yellowish));
    QVERIFY(!hasPixel(surface()->object(button)->currentPicture(), reddish));
}

void PreviewTest::dialogEndsAtTheNextSection_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("shown");
    const QString yes = QString::fromStdString(toUtf8(kYes));
    // The dialog after #SAY stops at #ELSESAY, so only the word before it is shown; the backslash
    // after it adds no second object.
    QTest::newRow("else say") << QByteArray::fromStdString(lines({"#SAY", kYes + "\\", "#ELSESAY", kNo}))
                              << QStringList{yes};
    QTest::newRow("next label") << QByteArray::fromStdString(lines({"#SAY", kYes, "", "[@next]", kNo}))
                                << QStringList{yes};
    // The backslash inside the #CALL line breaks it into two dialog lines, and the word on the
    // next line joins the second piece, since CR LF only joins.
    QTest::newRow("call line is text")
        << QByteArray::fromStdString(lines({"#SAY", "#CALL [\\q.txt] @go", kYes}))
        << QStringList{QStringLiteral("#CALL ["), QStringLiteral("q.txt] @go") + yes};
    // A file with LF line ends: the first character of the dialog is kept.
    QTest::newRow("lf line ends") << QByteArray::fromStdString("#SAY\n" + kYes + "\n#ACT")
                                  << QStringList{yes + "\n"};
}

// lockTo(0) locks the #SAY line, the first line of every row, so the dialog is read from the line
// after it.
void PreviewTest::dialogEndsAtTheNextSection() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, shown);
    load(script.toStdString());
    tick(true);
    lockTo(0);
    QCOMPARE(shownTexts(), shown);
}

void PreviewTest::lockingTheLastLineShowsOnlyTheBackground() {
    load(lines({"[@main]", kHello, kBye}));
    tick(true);
    lockTo(0);
    QCOMPARE(shownTexts(), QStringList{QString::fromStdString(toUtf8(kHello + kBye))});  // CR LF joins
    lockTo(editor()->lineCount() - 1);
    QVERIFY(preview()->placedObjects().empty());
    // With nothing after the locked line, the background is the surface's only object and sits at
    // (0, 12).
    QCOMPARE(surface()->objectCount(), 1);  // the background alone
    QCOMPARE(surface()->xOf(preview()->backgroundObject()), 0);
    QCOMPARE(surface()->yOf(preview()->backgroundObject()), 12);
}

void PreviewTest::longDialogIsReadWhole() {
    // Dialogs of a few thousand characters, shifted byte by byte so a piece the preview reads
    // ends inside a character, inside a marker, or just before it.
    for (int shift = 0; shift < 6; ++shift) {
        for (int characters : {1364, 1500}) {  // the marker near the first piece's end, or past it
            // Up to five single-byte x's shift the two-byte words, so with an odd shift a piece
            // boundary can fall between the bytes of one character; 1364 words are 2728 bytes
            // before the shift.
            std::string dialog(static_cast<size_t>(shift), 'x');
            for (int i = 0; i < characters; ++i) dialog += kYes;
            // A marker ends the dialog at the start of its line, as the engines read it; in the
            // middle of a line it is text.
            for (const std::string end : {"\r\n[@next]", "\r\n#ELSESAY", "[@next]", ""}) {
                editor()->setDocumentText(toUtf8("[@main]\r\n" + dialog + end + "\r\n;tail"));
                // Only ends that begin with CR LF put the marker at the start of a line, where it
                // ends the dialog.
                const bool marker = end.starts_with("\r\n");
                // At a line-start marker the read keeps the dialog and its CR LF; otherwise the
                // marker is plain text and the read runs to the end, ;tail included, e.g. dialog +
                // "\r\n;tail" for the empty end.
                const GbkText expected = marker ? dialog + "\r\n" : dialog + end + "\r\n;tail";
                QVERIFY(readDialogAfter(*editor(), 0) == expected);
            }
        }
    }
}

void PreviewTest::colourCyclingCaptionAnimates() {
    load(lines({"[@main]", "<" + kOk + "/AUTOCOLOR=249 250>", "#ACT"}));
    tick(true);
    lockTo(0);
    SurfaceObject* cycling = surface()->object(preview()->placedObjects()[0]);
    // The caption becomes a picture with two frames that plays on its own, starting with a red
    // frame.
    QCOMPARE(cycling->frameCount(), 2);
    QVERIFY(cycling->playing());
    QVERIFY(hasPixel(cycling->currentPicture(), reddish));
    QCOMPARE(cycling->currentPicture().pixelColor(0, 0).alpha(), 0);  // black is see-through
    // Waits up to 2000 ms for a green frame, which shows that playback has moved on from the red
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(
        hasPixel(cycling->currentPicture(), [](QColor c) { return c.green() > 160 && c.red() < 80; }), 2000);
}

void PreviewTest::calibrationMovesTheNextLayout() {
    load(lines({"[@main]", kHello, "#ACT"}));
    tick(true);
    lockTo(0);
    const int first = preview()->placedObjects()[0];
    QCOMPARE(surface()->xOf(first), 0);
    QCOMPARE(surface()->yOf(first), 25);  // 13 * 1 + 12 with no stored top
    MessageBoxScript::pushText(QStringLiteral("15"));
    MessageBoxScript::pushText(QStringLiteral("２０"));  // full-width digits count too
    preview()->findChild<QPushButton*>(QStringLiteral("按钮8"))->click();
    QCOMPARE(MessageBoxScript::shown(), (QStringList{QStringLiteral("请输入对话区文字开始位像素"),
                                                     QStringLiteral("请输入对话区文字开始位顶部像素")}));
    // Both answers are stored as GBK text, the full-width 20 as plain digits.
    QCOMPARE(appContext().settings().stored(setting::kOriginX), GbkText("15"));
    QCOMPARE(appContext().settings().stored(setting::kOriginY), GbkText("20"));
    QCOMPARE(surface()->xOf(first), 0);  // nothing is laid out again yet
    editor()->setSel(editor()->positionFromLine(1), editor()->positionFromLine(1));
    // An edit inside the dialog lays it out again, and that layout takes the new origin.
    QTest::keyClicks(editor(), "A");
    settle();
    const int moved = preview()->placedObjects()[0];
    QCOMPARE(surface()->xOf(moved), 15);
    QCOMPARE(surface()->yOf(moved), 13 + 20);
}

void PreviewTest::calibrationCancelledHalfwayChangesNothing() {
    MessageBoxScript::pushText(QStringLiteral("30"));
    // Cancelling the second prompt drops the first answer too: no origin is stored, startX stays 0
    // and the line base stays 12.
    MessageBoxScript::pushText(QString(), false);
    preview()->findChild<QPushButton*>(QStringLiteral("按钮8"))->click();
    QCOMPARE(MessageBoxScript::pending(), 0);
    QCOMPARE(preview()->metrics().startX, 0);
    QVERIFY(appContext().settings().stored(setting::kOriginX).empty());
    QVERIFY(appContext().settings().stored(setting::kOriginY).empty());
    QCOMPARE(preview()->lineBase(), 12);
}

void PreviewTest::customSizeAndDialogSizes() {
    auto* custom = preview()->findChild<QPushButton*>(QStringLiteral("按钮7"));
    // The custom button asks three questions; all three cancelled leave the size 394 by 156, the
    // line height 13 and no stored line height.
    for (int i = 0; i < 3; ++i) MessageBoxScript::pushText(QString(), false);
    custom->click();
    QCOMPARE(surface()->size(), QSize(394, 156));
    QCOMPARE(preview()->metrics().lineHeight, 13);
    QVERIFY(appContext().settings().stored(setting::kLineHeight).empty());

    MessageBoxScript::pushText(QStringLiteral("500"));
    // The cancelled middle answer keeps the height at 156 while the width 500 and the line height
    // 20 before and after it are taken.
    MessageBoxScript::pushText(QString(), false);
    MessageBoxScript::pushText(QStringLiteral("20"));
    custom->click();
    QCOMPARE(surface()->size(), QSize(500, 156));
    QCOMPARE(preview()->metrics().lineHeight, 20);
    QCOMPARE(appContext().settings().stored(setting::kLineHeight), GbkText("20"));

    preview()->findChild<QPushButton*>(QStringLiteral("按钮6"))->click();
    QCOMPARE(surface()->size(), QSize(568, 347));
    preview()->findChild<QPushButton*>(QStringLiteral("按钮5"))->click();
    // The small dialog button sets 394 by 150, not the 156 the window first opens with.
    QCOMPARE(surface()->size(), QSize(394, 150));
}

void PreviewTest::backgroundPictureOrNothing() {
    const QString png = home_.filePath("bg.png");
    // A 40 by 30 picture, so the background's width after the next layout shows which picture was
    // loaded.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(png));
    const QString text = home_.filePath("bg.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    load(lines({"[@main]", kHello, "#ACT"}));
    tick(true);
    FileDialogScript::push(png.toStdString());
    preview()->findChild<QPushButton*>(QStringLiteral("按钮10"))->click();
    QCOMPARE(appContext().settings().text(setting::kBackgroundPicture), png.toStdString());
    lockTo(0);
    QCOMPARE(surface()->widthOf(preview()->backgroundObject()), 40);

    FileDialogScript::push(std::nullopt);  // cancelled: the picture stays
    preview()->findChild<QPushButton*>(QStringLiteral("按钮10"))->click();
    QCOMPARE(appContext().settings().text(setting::kBackgroundPicture), png.toStdString());

    FileDialogScript::push(text.toStdString());
    preview()->findChild<QPushButton*>(QStringLiteral("按钮10"))->click();
    // A chosen file that is not a picture gives a background of width 0 and shows no message.
    lockTo(1);
    QCOMPARE(surface()->widthOf(preview()->backgroundObject()), 0);
    QVERIFY(MessageBoxScript::shown().isEmpty());
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
