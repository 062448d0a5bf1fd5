// What a screen reader gets from the code editor: its text, character count, boundaries, caret,
// selection, geometry and edits, in UTF-16 offsets, over a small GBK script with Chinese text.
// Every query runs twice: with the line index an active accessibility client makes the editor
// hold, and without it (a query with no client listening).
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <Qsci/qsciscintillabase.h>

#include <memory>
#include <string>

#include "common/text_codec.h"
#include "editing/qt/editor_accessible.h"
#include "editing/qt/editor_control.h"

using namespace ms;

namespace {

// GBK bytes as a script on disk holds them: "[@main]", "#SAY", "欢迎光临本服, 请选择. <进入/@go>",
// then a last line without a line end that starts with a byte that is no GBK character.
const std::string kScript =
    "[@main]\r\n"
    "#SAY\r\n"
    "\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9\xb1\xbe\xb7\xfe, \xc7\xeb\xd1\xa1\xd4\xf1. <\xbd\xf8\xc8\xeb/@go>\r\n"
    "\xff"
    "end";

// Offsets of the lines in UTF-16 units: 9 + 6 + 23 + 4.
constexpr int kLine1 = 9;
// kLineN is the offset where line N, counted from 0, starts, as a running sum: kLine2 = 9 + 6,
// kLine3 = 15 + 23, and kCount = 38 + 4 is the whole length, with the last line's stray byte
// taking one unit.
constexpr int kLine2 = 15;
constexpr int kLine3 = 38;
constexpr int kCount = 42;

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. Every test
// therefore gets a fresh, shown editor holding kScript, and accessibility is switched off again
// when the test ends.
class EditorAccessibleTest : public QObject {
    Q_OBJECT

private:
    // Created anew in init for each test and destroyed in cleanup, after text_ has been cleared.
    std::unique_ptr<EditorControl> editor_;
    // Text interface of the editor's accessible object as QAccessible hands it out; the test does
    // not own it. It is set in init and nulled in cleanup before the editor goes.
    QAccessibleTextInterface* text_ = nullptr;

    // The editor's text as the GBK bytes a save would write.
    std::string savedBytes() const { return toGbk(editor_->text()); }

    // Switches accessibility on or off and checks that the editor follows. With an active client
    // the editor must hold the UTF-16 line character index; without one it must hold no index (0).
    // Each data-driven test calls this first, so every later query runs in the state its row
    // names.
    void useIndex(bool indexed) {
        QAccessible::setActive(indexed);
        const long held = editor_->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX);
        QCOMPARE(held, indexed ? long(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16) : 0L);
    }

private slots:
    // The editor is shown, and the test waits until it is exposed so that geometry queries see a
    // laid-out window. The script goes in as UTF-8, so editor positions are UTF-8 byte positions
    // while the interface speaks UTF-16.
    void init() {
        editor_ = std::make_unique<EditorControl>();
        editor_->resize(600, 300);
        editor_->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
        editor_->setDocumentText(toUtf8(kScript));
        // The accessible object must be an EditorAccessible with the editable multi-line text
        // role, offering both the text and the editable-text interfaces.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor_.get());
        QVERIFY(iface);
        QVERIFY(dynamic_cast<EditorAccessible*>(iface));  // not QScintilla's, which counts from the top
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().multiLine);
        QVERIFY(iface->state().editable);
        text_ = iface->textInterface();
        QVERIFY(text_);
        QVERIFY(iface->editableTextInterface());
    }

    // Accessibility is switched off before the editor is destroyed, so the next test starts with
    // no index held; the first check in indexFollowsActivation relies on this.
    void cleanup() {
        QAccessible::setActive(false);
        text_ = nullptr;
        editor_.reset();
    }

    // The interface's text agrees with the whole text as a QString, for every range.
    void textAndCount_data() {
        // One bool column with two rows; caretAndSelection, geometry and surrogatePair reuse this
        // data function.
        QTest::addColumn<bool>("indexed");
        QTest::newRow("with the index") << true;
        QTest::newRow("without the index") << false;
    }
    void textAndCount() {
        QFETCH(bool, indexed);
        useIndex(indexed);
        // QString decodes the UTF-8 script to UTF-16, giving the 42 units that the interface
        // counts.
        const QString whole = QString::fromStdString(toUtf8(kScript));
        QCOMPARE(whole.size(), kCount);
        QCOMPARE(text_->characterCount(), kCount);
        QCOMPARE(text_->text(0, kCount), whole);
        // An end of -1 stands for the end of the text.
        QCOMPARE(text_->text(0, -1), whole);
        // Every pair with a <= b from 0 to 42, which is 43 × 44 / 2 = 946 ranges, is checked
        // against QString::mid.
        for (int a = 0; a <= kCount; ++a)
            for (int b = a; b <= kCount; ++b) QCOMPARE(text_->text(a, b), whole.mid(a, b - a));
        // The byte that is no GBK character reads as a single unit at offset 38, whose value is
        // kStrayByteBase plus the byte's value.
        QCOMPARE(text_->text(kLine3, kLine3 + 1), QString(QChar(char16_t(kStrayByteBase + 0xFF))));
        // A start past the end (30 > 20) gives empty text instead of a reversed range.
        QCOMPARE(text_->text(30, 20), QString());
        // An end past the count is clamped: 40 to 52 gives the last two units.
        QCOMPARE(text_->text(40, kCount + 10), whole.mid(40));
    }

    // Each row is one call of textBeforeOffset, textAtOffset or textAfterOffset. The boundary type
    // is stored as an int; expected, start and end are what the call must return and report.
    void boundaries_data() {
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<int>("which");  // -1 before, 0 at, 1 after
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // The expected text is written in UTF-8 in the source, and nullptr stands for the whole
        // script.
        struct Row {
            const char* name;
            int which, offset;
            QAccessible::TextBoundaryType boundary;
            const char* expected;
            int start, end;
        };
        // Traced rows: offset 8 is the LF of the first line and still yields 0 to 9; offset 7 is
        // the CR, and CR LF comes back as one character from 7 to 9; offset 49 is clamped to empty
        // text at 42; the sentence around 24 runs from 15 to 28 (6 characters, ", ", 3 characters,
        // ". ") and stops before the next line.
        const Row rows[] = {
            {"first line, with its line end", 0, 3, QAccessible::LineBoundary, "[@main]\r\n", 0, kLine1},
            {"line of Chinese text", 0, kLine2 + 5, QAccessible::LineBoundary,
             "欢迎光临本服, 请选择. <进入/@go>\r\n", kLine2, kLine3},
            {"offset on a line end", 0, kLine1 - 1, QAccessible::LineBoundary, "[@main]\r\n", 0, kLine1},
            {"last line without a line end", 0, kLine3 + 2, QAccessible::LineBoundary,
             "\xef\x9f\xbf"
             "end",
             kLine3, kCount},
            {"end of the text", 0, kCount, QAccessible::LineBoundary, "", kCount, kCount},
            {"past the end, clamped", 0, kCount + 7, QAccessible::LineBoundary, "", kCount, kCount},
            {"paragraph is the line", 0, kLine1 + 2, QAccessible::ParagraphBoundary, "#SAY\r\n", kLine1,
             kLine2},
            {"line before", -1, kLine2 + 3, QAccessible::LineBoundary, "#SAY\r\n", kLine1, kLine2},
            {"no line before the first", -1, 2, QAccessible::LineBoundary, "", 0, 0},
            {"line after", 1, kLine1 + 1, QAccessible::LineBoundary, "欢迎光临本服, 请选择. <进入/@go>\r\n",
             kLine2, kLine3},
            {"no line after the last", 1, kLine3, QAccessible::LineBoundary, "", kCount, kCount},
            {"ASCII word", 0, 3, QAccessible::WordBoundary, "main", 2, 6},
            {"word after a bracket", 1, 1, QAccessible::WordBoundary, "main", 2, 6},
            {"command word", 0, kLine1 + 1, QAccessible::WordBoundary, "SAY", kLine1 + 1, kLine1 + 4},
            {"each Chinese character a word", 0, kLine2 + 1, QAccessible::WordBoundary, "迎", kLine2 + 1,
             kLine2 + 2},
            {"Chinese character", 0, kLine2 + 2, QAccessible::CharBoundary, "光", kLine2 + 2, kLine2 + 3},
            {"character before", -1, kLine2 + 2, QAccessible::CharBoundary, "迎", kLine2 + 1, kLine2 + 2},
            {"character after", 1, kLine2 + 2, QAccessible::CharBoundary, "临", kLine2 + 3, kLine2 + 4},
            {"line end is one character", 0, kLine1 - 2, QAccessible::CharBoundary, "\r\n", kLine1 - 2,
             kLine1},
            {"stray byte", 0, kLine3, QAccessible::CharBoundary, "\xef\x9f\xbf", kLine3, kLine3 + 1},
            {"sentence stays in its line", 0, kLine2 + 9, QAccessible::SentenceBoundary,
             "欢迎光临本服, 请选择. ", kLine2, kLine2 + 13},
            {"whole text", 0, 10, QAccessible::NoBoundary, nullptr, 0, kCount},
        };
        // Each row runs once with the index and once without, and the name suffix keeps the two
        // runs apart in the output.
        for (bool indexed : {true, false}) {
            for (const Row& r : rows) {
                const QString name = QString::fromUtf8(r.name) + (indexed ? " (index)" : " (no index)");
                const QString expected =
                    r.expected ? QString::fromUtf8(r.expected) : QString::fromStdString(toUtf8(kScript));
                QTest::newRow(name.toUtf8().constData())
                    << indexed << r.which << r.offset << int(r.boundary) << expected << r.start << r.end;
            }
        }
    }
    void boundaries() {
        QFETCH(bool, indexed);
        QFETCH(int, which);
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, expected);
        QFETCH(int, start);
        QFETCH(int, end);
        useIndex(indexed);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        // Start and end begin at -5, a value no call should report, so a call that leaves them
        // unset fails.
        int s = -5, e = -5;
        // which picks the call: below 0 asks for the text before the offset, above 0 for the text
        // after it, and 0 for the text at it.
        const QString got = which < 0   ? text_->textBeforeOffset(offset, type, &s, &e)
                            : which > 0 ? text_->textAfterOffset(offset, type, &s, &e)
                                        : text_->textAtOffset(offset, type, &s, &e);
        QCOMPARE(got, expected);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void caretAndSelection_data() { textAndCount_data(); }
    void caretAndSelection() {
        QFETCH(bool, indexed);
        useIndex(indexed);
        const std::string utf8 = toUtf8(kScript);
        // The caret after "欢迎" in bytes: two lines and two 3-byte characters.
        editor_->gotoPos(static_cast<long>(utf8.find("光")));
        QCOMPARE(text_->cursorPosition(), kLine2 + 2);
        // QTRY_COMPARE polls until the value matches or its timeout ends. Right moves 17 to 18,
        // and two Lefts then move it to 16.
        QTest::keyClick(editor_.get(), Qt::Key_Right);
        QTRY_COMPARE(text_->cursorPosition(), kLine2 + 3);
        QTest::keyClick(editor_.get(), Qt::Key_Left);
        QTest::keyClick(editor_.get(), Qt::Key_Left);
        QTRY_COMPARE(text_->cursorPosition(), kLine2 + 1);
        // End stops before the CR LF, at 38 - 2 = 36.
        QTest::keyClick(editor_.get(), Qt::Key_End);
        QTRY_COMPARE(text_->cursorPosition(), kLine3 - 2);

        // The first two lines are ASCII, so a byte position there equals the UTF-16 offset and 10
        // holds both ways.
        text_->setCursorPosition(kLine1 + 1);
        QCOMPARE(editor_->currentPos(), long(kLine1 + 1));
        QCOMPARE(text_->selectionCount(), 0);

        // "请选择" selected through the interface is that text in the editor.
        text_->setSelection(0, kLine2 + 8, kLine2 + 11);
        QCOMPARE(
            QString::fromStdString(editor_->textRange(editor_->selectionStart(), editor_->selectionEnd())),
            QStringLiteral("请选择"));
        QCOMPARE(text_->selectionCount(), 1);
        int s = -1, e = -1;
        text_->selection(0, &s, &e);
        QCOMPARE(s, kLine2 + 8);
        QCOMPARE(e, kLine2 + 11);
        QCOMPARE(text_->cursorPosition(), kLine2 + 11);

        // Selected with the keyboard: Shift+Home from the end of the last line.
        editor_->gotoPos(editor_->length());
        QTest::keyClick(editor_.get(), Qt::Key_Home, Qt::ShiftModifier);
        QTRY_COMPARE(text_->selectionCount(), 1);
        text_->selection(0, &s, &e);
        QCOMPARE(s, kLine3);
        QCOMPARE(e, kCount);

        // With no selection left, selection(0) still writes 0 and 0 over the 38 and 42 of the
        // previous query.
        text_->removeSelection(0);
        QCOMPARE(text_->selectionCount(), 0);
        text_->selection(0, &s, &e);
        QCOMPARE(s, 0);
        QCOMPARE(e, 0);
    }

    // A character's rectangle leads back to the character.
    void geometry_data() { textAndCount_data(); }
    void geometry() {
        QFETCH(bool, indexed);
        useIndex(indexed);
        // The offsets cover each line: ASCII at 0, 3 and 11, Chinese at 15 and 19, and 39, right
        // after the stray byte. Each rectangle must be non-empty, and its centre must map back to
        // the same offset.
        for (int offset : {0, 3, kLine1 + 2, kLine2, kLine2 + 4, kLine3 + 1}) {
            const QRect r = text_->characterRect(offset);
            QVERIFY2(r.width() > 0 && r.height() > 0, qPrintable(QString::number(offset)));
            QCOMPARE(text_->offsetAtPoint(r.center()), offset);
        }
        // Characters of a line stand side by side, lines one below the other.
        const QRect first = text_->characterRect(kLine2);
        // x + width is one past a QRect's right edge, so the next character must start exactly
        // there. The y check holds only while all lines have the same height.
        QCOMPARE(text_->characterRect(kLine2 + 1).x(), first.x() + first.width());
        QCOMPARE(text_->characterRect(kLine3).y(), first.y() + first.height());
        // Even after scrolling to the last line, a point far off the widget maps to -1, meaning no
        // character.
        text_->scrollToSubstring(kLine3, kCount);
        QCOMPARE(text_->offsetAtPoint(QPoint(-10000, -10000)), -1);
    }

    void editing_data() {
        QTest::addColumn<bool>("indexed");
        // kind picks insertText, deleteText or replaceText. end is used only by the last two, and
        // text only by the first and last.
        QTest::addColumn<int>("kind");  // 0 insert, 1 delete, 2 replace
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");  // GBK bytes of the whole script afterwards
        struct Row {
            const char* name;
            int kind, start, end;
            const char* text;
            std::string expected;
        };
        // head and tail are the first two lines and the last line, which rows leave unchanged
        // around the line they edit.
        const std::string head = "[@main]\r\n#SAY\r\n";
        const std::string tail = "\xff"
                                 "end";
        // Traced rows: "replace across lines" swaps offsets 2 to 13 ("main]" through "#SAY"), and
        // since that text is ASCII, UTF-16 offset 13 is byte 13 of kScript. "replace the stray
        // byte" drops the last four bytes (the stray byte and "end") and appends "xend".
        const Row rows[] = {
            {"insert Chinese inside a line", 0, kLine2 + 2, 0, "欢迎",
             head +
                 "\xbb\xb6\xd3\xad\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9\xb1\xbe\xb7\xfe, "
                 "\xc7\xeb\xd1\xa1\xd4\xf1. "
                 "<\xbd\xf8\xc8\xeb/@go>\r\n" +
                 tail},
            {"insert at the end", 0, kCount, 0, "\r\n#ACT", kScript + "\r\n#ACT"},
            {"delete Chinese characters", 1, kLine2, kLine2 + 4, "",
             head + "\xb1\xbe\xb7\xfe, \xc7\xeb\xd1\xa1\xd4\xf1. <\xbd\xf8\xc8\xeb/@go>\r\n" + tail},
            {"delete a line end", 1, kLine3 - 2, kLine3, "",
             head +
                 "\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9\xb1\xbe\xb7\xfe, \xc7\xeb\xd1\xa1\xd4\xf1. "
                 "<\xbd\xf8\xc8\xeb/@go>" +
                 tail},
            {"replace across lines", 2, 2, kLine1 + 4, "start]\r\n#ACT",
             "[@start]\r\n#ACT" + kScript.substr(13)},
            {"replace the stray byte", 2, kLine3, kLine3 + 1, "x",
             kScript.substr(0, kScript.size() - 4) + "xend"},
        };
        for (bool indexed : {true, false}) {
            for (const Row& r : rows) {
                const QString name = QString::fromUtf8(r.name) + (indexed ? " (index)" : " (no index)");
                QTest::newRow(name.toUtf8().constData())
                    << indexed << r.kind << r.start << r.end << QString::fromUtf8(r.text)
                    << QByteArray::fromStdString(r.expected);
            }
        }
    }
    void editing() {
        QFETCH(bool, indexed);
        QFETCH(int, kind);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        useIndex(indexed);
        // The edit goes through the editable-text interface a screen reader would use, not through
        // the editor's own calls.
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(editor_.get())->editableTextInterface();
        // textEdited must fire at least once, so an accessible edit reaches listeners the way a
        // user edit does.
        QSignalSpy edited(editor_.get(), &EditorControl::textEdited);
        if (kind == 0) edit->insertText(start, text);
        else if (kind == 1) edit->deleteText(start, end);
        else edit->replaceText(start, end, text);
        // savedBytes converts the text back to GBK, so the check is on the bytes a save would
        // write.
        QCOMPARE(QByteArray::fromStdString(savedBytes()), expected);
        QVERIFY(edited.count() >= 1);
        // After the edit, the count must equal the UTF-16 size of the editor's new text.
        QCOMPARE(text_->characterCount(), QString::fromStdString(editor_->text()).size());
        // One undo step takes the edit back.
        editor_->undo();
        QCOMPARE(savedBytes(), kScript);
    }

    // A character outside the Basic Multilingual Plane takes two offsets and stays whole.
    void surrogatePair_data() { textAndCount_data(); }
    void surrogatePair() {
        QFETCH(bool, indexed);
        useIndex(indexed);
        const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
        QCOMPARE(smile.size(), 2);
        // The pair goes in at offset 10, right after "#", and the count grows by 2 to 44.
        QAccessible::queryAccessibleInterface(editor_.get())
            ->editableTextInterface()
            ->insertText(kLine1 + 1, smile);
        QCOMPARE(text_->characterCount(), kCount + 2);
        int s = 0, e = 0;
        // Offset 11 falls between the two halves, yet the character is reported whole, from 10 to
        // 12.
        QCOMPARE(text_->textAtOffset(kLine1 + 2, QAccessible::CharBoundary, &s, &e), smile);
        QCOMPARE(s, kLine1 + 1);
        QCOMPARE(e, kLine1 + 3);
        // "SAY" moves from 10..13 to 12..15.
        QCOMPARE(text_->text(kLine1 + 3, kLine1 + 6), QStringLiteral("SAY"));
        // An offset between the halves goes to the character's start.
        text_->setCursorPosition(kLine1 + 2);
        QCOMPARE(text_->cursorPosition(), kLine1 + 1);
        // Later lines shift by two as well: the first two Chinese characters, once at 15 to 17,
        // now read at 17 to 19.
        QCOMPARE(text_->text(kLine2 + 2, kLine2 + 4), QStringLiteral("欢迎"));
    }

    // The editor holds the index only while a client is active, and drops it after.
    void indexFollowsActivation() {
        // The value is which line character index this editor holds, where 0 means none.
        const auto held = [this] {
            return editor_->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX);
        };
        // This relies on cleanup having switched accessibility off after the previous test.
        QCOMPARE(held(), 0L);
        // This editor is created before activation, so it shows that activation reaches every
        // editor and not only the one being queried.
        EditorControl other;
        QAccessible::setActive(true);
        QCOMPARE(held(), long(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
        // Every editor holds a share of its own document's index.
        QCOMPARE(other.SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX),
                 long(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
        // Typing keeps it up to date.
        editor_->gotoPos(editor_->length());
        // Typing two keys at the end raises the count from 42 to 44.
        QTest::keyClicks(editor_.get(), "ab");
        QTRY_COMPARE(text_->characterCount(), kCount + 2);
        QCOMPARE(text_->text(kCount, kCount + 2), QStringLiteral("ab"));
        // Deactivation drops the index in both editors, yet the count stays 44 when it is worked
        // out without the index.
        QAccessible::setActive(false);
        QCOMPARE(held(), 0L);
        QCOMPARE(other.SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX), 0L);
        QCOMPARE(text_->characterCount(), kCount + 2);
    }
};

// QTEST_MAIN creates the application and runs the private slots of one EditorAccessibleTest.
QTEST_MAIN(EditorAccessibleTest)
#include "editor_accessible_test.moc"
