// Crash recovery end to end: an editor started as a second process (offscreen) opens a script
// and types into it without pause; the test kills it with SIGKILL, starts a new editor and
// restores what the killed one had on disk. A second run stops typing first, so its copy holds
// every keystroke by the time of the kill.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "common/file_io.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/disk_stamp.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/recovery_controller.h"
#include "documents/recovery_journal.h"
#include "documents/recovery_store.h"
#include "editing/qt/editor_control.h"
#include "support/test_home.h"

using namespace ms;

namespace {

const std::string kScript = "[@main]\r\n#SAY\r\n";

// Large enough that the editor keeps a journal of its edits instead of copying it whole.
std::string largeScript() {
    std::string s = kScript;
    while (s.size() < static_cast<size_t>(RecoveryController::kJournalFrom) + 100000)
        s += ";\xd5\xe2\xca\xc7\xd7\xa2\xca\xcd comment line to make the script large\r\n";
    return s;
}

// The n-th character typed: digits, which no popup or key handler takes for itself.
char typedChar(int n) { return static_cast<char>('0' + n % 10); }
std::string typedText(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += typedChar(i);
    return s;
}

// Child mode: open the file, type one character every 20 ms (forever, or `limit` of them), and
// report each one on stdout.
int runTypist(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int limit = argc > 3 ? std::atoi(argv[3]) : 0;
    initBaseFolder(qEnvironmentVariable("MIRSCRIPT_HOME").toStdString());
    MessageBoxScript::enable();
    MainWindow window;
    if (!startUp(window, {std::string(argv[2])})) return 3;
    EditorControl& editor = *window.editor();
    editor.gotoPos(editor.length());
    int typed = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (limit > 0 && typed == limit) {
            typing.stop();
            std::printf("done %d\n", typed);
            std::fflush(stdout);
            return;
        }
        QTest::keyClick(&editor, typedChar(typed));
        ++typed;
        std::printf("typed %d %lld\n", typed, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    });
    typing.start(20);
    return app.exec();
}

// The two kill tests run on a small script (whole copies) and on a large one (one whole copy,
// then a journal of the edits).
void addScriptRows() {
    QTest::addColumn<bool>("large");
    QTest::newRow("small script") << false;
    QTest::newRow("large script, journal") << true;
}

// Copies on disk in the state folder: their texts, with their journals applied.
QStringList copiesOnDisk(const QString& state) {
    QStringList texts;
    QDirIterator it(state + "/mirscript/recovery", {"*.rec"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string file = it.next().toStdString();
        RecoveryCopy copy;
        if (!parseRecoveryCopy(readFileOrEmpty(file), copy)) continue;
        applyRecoveryJournal(readFileOrEmpty(file + ".log"), copy.base, copy.text, copy.caret);
        texts << QString::fromStdString(copy.text);
    }
    return texts;
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    QString state_;
    QString script_;
    QString smallScript_;
    QString largeScript_;
    std::unique_ptr<MainWindow> window_;

    struct Killed {
        int typed = 0;         // keystrokes the child reported before the kill
        qint64 lastKeyMs = 0;  // when the last of them was typed
        qint64 killedMs = 0;
    };

    // Starts a typist, waits until `ready` says so, kills it with SIGKILL.
    void typeAndKill(const QStringList& extra, const std::function<bool(const QString& out)>& ready,
                     Killed& k) {
        QProcess child;
        QProcessEnvironment env = test::secondProcessEnvironment(home_.path());
        env.insert("XDG_STATE_HOME", state_);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QString out;
        connect(&child, &QProcess::readyReadStandardOutput, this,
                [&] { out += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), QStringList{"--typist", script_} + extra);
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ready(out), 60000);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        k.killedMs = QDateTime::currentMSecsSinceEpoch();
        child.waitForFinished();
        out += child.readAllStandardOutput();
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList w = line.split(' ');
            if (w.value(0) == "typed" && w.size() == 3) {
                k.typed = w[1].toInt();
                k.lastKeyMs = w[2].toLongLong();
            }
        }
    }

    // A new editor after the kill: answers "是" to the offer and returns the restored text.
    std::string restartAndRestore() {
        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::Yes);
        window_ = std::make_unique<MainWindow>();
        if (!startUp(*window_, {})) return "<no start>";
        DocumentController& docs = *window_->documents();
        if (docs.count() != 2 || docs.current() != 2) return "<not restored>";
        if (docs.path(2) != script_.toStdString() || !docs.isModified(2)) return "<wrong path or state>";
        return window_->editor()->text();
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        state_ = home_.filePath("state");
        QDir().mkpath(state_);
        qputenv("XDG_STATE_HOME", state_.toUtf8());
        test::useTestHome(home_);
        smallScript_ = test::writeHomeFile(home_, "a.txt", kScript);
        largeScript_ = test::writeHomeFile(home_, "large.txt", largeScript());
        script_ = smallScript_;
    }
    void init() { script_ = smallScript_; }

    void cleanup() {
        window_.reset();
        QVERIFY(copiesOnDisk(state_).isEmpty());  // restored or cleanly closed: nothing left
    }

    void killDuringSteadyTypingLosesOnlyTheLastMoments_data() { addScriptRows(); }
    void killDuringSteadyTypingLosesOnlyTheLastMoments() {
        QFETCH(bool, large);
        // As the editor holds it.
        const std::string original = toUtf8(large ? largeScript() : kScript);
        if (large) script_ = largeScript_;
        Killed k;
        typeAndKill(
            {},
            [this](const QString& out) {
                // Killed while typing goes on, once a copy with some typing is on disk.
                return out.count('\n') > 120 && !copiesOnDisk(state_).isEmpty();
            },
            k);
        if (QTest::currentTestFailed()) return;
        QVERIFY(k.typed > 120);
        const std::string restored = restartAndRestore();
        QVERIFY2(restored.rfind(original, 0) == 0, restored.substr(0, 200).c_str());
        const std::string kept = restored.substr(original.size());
        QCOMPARE(kept, typedText(static_cast<int>(kept.size())));  // a prefix of what was typed
        QVERIFY(!kept.empty());
        const int lost = k.typed - static_cast<int>(kept.size());
        QVERIFY(lost >= 0);
        qInfo("typed %d keystrokes (one per 20 ms), restored %zu, lost %d = the last %d ms of typing "
              "(copy delay %d ms)",
              k.typed, kept.size(), lost, lost * 20, RecoveryController::kDelayMs);
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY(MessageBoxScript::shown().value(0).contains(script_));
    }

    void killAfterTypingStopsLosesNothing_data() { addScriptRows(); }
    void killAfterTypingStopsLosesNothing() {
        QFETCH(bool, large);
        // As the editor holds it.
        const std::string original = toUtf8(large ? largeScript() : kScript);
        if (large) script_ = largeScript_;
        Killed k;
        typeAndKill(
            {"40"},
            [this](const QString& out) {
                return out.contains("done 40") &&
                       copiesOnDisk(state_).value(0).endsWith(QString::fromStdString(typedText(40)));
            },
            k);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(k.typed, 40);
        QVERIFY(restartAndRestore() == original + typedText(40));
    }

    void savingRemovesTheCopyAndDiscardDeletesIt() {
        Killed k;
        typeAndKill(
            {"5"},
            [this](const QString& out) { return out.contains("done 5") && copiesOnDisk(state_).size() == 1; },
            k);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(k.typed, 5);
        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::Cancel);  // kept for a later start
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        QCOMPARE(window_->documents()->count(), 1);
        window_.reset();
        QCOMPARE(copiesOnDisk(state_).size(), 1);
        MessageBoxScript::push(QMessageBox::No);  // discarded
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        QCOMPARE(window_->documents()->count(), 1);
        QVERIFY(copiesOnDisk(state_).isEmpty());

        // This editor's own copy: written after an edit, gone after the save.
        EditorControl& editor = *window_->editor();
        window_->documents()->loadFileIntoCurrent(script_.toStdString());
        QTest::keyClick(&editor, '7');
        auto* recovery = window_->findChild<RecoveryController*>(QStringLiteral("recovery"));
        QVERIFY(recovery && recovery->active());
        QTRY_COMPARE_WITH_TIMEOUT(copiesOnDisk(state_).size(), 1, 10000);
        QVERIFY(window_->documents()->save());
        recovery->flushNow();
        QVERIFY(copiesOnDisk(state_).isEmpty());
    }

    // A state folder that cannot be used (here: a file stands in its place) leaves the editor
    // without recovery copies; it says so once, at the start, instead of losing edits unannounced.
    void recoveryThatCannotRunIsToldOnce() {
        const QString blocked = home_.filePath("blocked-state");
        QVERIFY(!test::writeHomeFile(home_, "blocked-state", "not a folder").isEmpty());
        qputenv("XDG_STATE_HOME", blocked.toUtf8());
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        const bool started = startUp(*window_, {});
        qputenv("XDG_STATE_HOME", state_.toUtf8());
        QVERIFY(started);
        auto* recovery = window_->findChild<RecoveryController*>(QStringLiteral("recovery"));
        QVERIFY(recovery && !recovery->active());
        const QStringList shown = MessageBoxScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("恢复副本")) && shown.first().contains(blocked),
                 qPrintable(shown.first()));
        recovery->offerLeftCopies();
        QCOMPARE(MessageBoxScript::shown().size(), 1);
    }

    // Every way the text of a large document changes ends up in its copy and journal: after
    // each step, what a restore would read equals the editor's text.
    void theJournalFollowsEveryKindOfChange() {
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        DocumentController& docs = *window_->documents();
        EditorControl& editor = *window_->editor();
        docs.loadFileIntoCurrent(largeScript_.toStdString());
        auto* recovery = window_->findChild<RecoveryController*>(QStringLiteral("recovery"));
        QVERIFY(recovery && recovery->active());
        // The block for the first whole copy is made ready after the load, and that copy uses it.
        QTRY_VERIFY(recovery->spareCapacity() >= static_cast<size_t>(editor.length()));
        const int largeDoc = docs.current();
        const struct {
            const char* name;
            std::function<void()> change;
        } steps[] = {
            {"typing at the top",
             [&] {
                 editor.gotoPos(3);
                 QTest::keyClicks(&editor, "abc");
             }},
            {"Enter and Backspace",
             [&] {
                 QTest::keyClick(&editor, Qt::Key_Return);
                 QTest::keyClick(&editor, Qt::Key_Backspace);
                 QTest::keyClick(&editor, Qt::Key_Backspace);
             }},
            {"Delete of a multibyte character",
             [&] {
                 editor.gotoPos(editor.positionFromLine(3));
                 QTest::keyClick(&editor, Qt::Key_Delete);
             }},
            {"undo and redo",
             [&] {
                 editor.undo();
                 editor.undo();
                 editor.redo();
             }},
            {"a selection replaced",
             [&] {
                 editor.setSel(10, 200);
                 editor.replaceSelection("\xe6\x9b\xbf");
             }},
            {"typing at the end",
             [&] {
                 editor.gotoPos(editor.length());
                 QTest::keyClicks(&editor, "end");
             }},
            {"another document edited, then back",
             [&] {
                 docs.newDocument();
                 QTest::keyClicks(&editor, "other");
                 docs.switchTo(largeDoc);
                 editor.gotoPos(0);
                 QTest::keyClicks(&editor, "back");
             }},
            {"a load into the editor",
             [&] {
                 editor.setDocumentText(editor.text() + "loaded\r\n");
                 docs.markModified();
                 QTest::keyClicks(&editor, "x");
             }},
        };
        for (const auto& step : steps) {
            if (docs.current() != largeDoc) docs.switchTo(largeDoc);
            step.change();
            recovery->flushNow();
            if (&step == &steps[0]) QCOMPARE(recovery->spareCapacity(), size_t{0});
            const std::string expected = editor.text();
            bool found = false;
            for (const QString& copy : copiesOnDisk(state_)) found = found || copy.toStdString() == expected;
            QVERIFY2(found, step.name);
        }
        // Closing without saving is the user's choice; what was kept goes with the editor.
        MessageBoxScript::push(QMessageBox::No);
        MessageBoxScript::push(QMessageBox::No);
        window_.reset();
    }

    // A GBK script large enough that decoding it left room for a whole copy (mostly ASCII, as
    // scripts are): the copy's block is the memory the decoded text was in, and the copy written
    // from it is the editor's text.
    void theFirstCopyOfALargeScriptGoesIntoItsDecodedTextsMemory() {
        std::string text = kScript;
        while (text.size() < (size_t{3} << 20))
            text += "[@\xb2\xe2\xca\xd4]\r\n#SAY\r\n\xd5\xe2 a dialog line of a shop keeper, \x80 \xff\r\n";
        const QString path = test::writeHomeFile(home_, "larger.txt", text);
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        EditorControl& editor = *window_->editor();
        QVERIFY(window_->documents()->loadFileIntoCurrent(path.toStdString()));
        auto* recovery = window_->findChild<RecoveryController*>(QStringLiteral("recovery"));
        QVERIFY(recovery && recovery->active());
        QTRY_VERIFY(recovery->spareIsLoadedText());
        QVERIFY(recovery->spareCapacity() >= static_cast<size_t>(editor.length()));
        editor.gotoPos(editor.length());
        QTest::keyClicks(&editor, "12");
        recovery->flushNow();
        QCOMPARE(recovery->spareCapacity(), size_t{0});
        const QStringList copies = copiesOnDisk(state_);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.front().toStdString() == editor.text());
        MessageBoxScript::push(QMessageBox::No);
        MessageBoxScript::push(QMessageBox::No);
        window_.reset();
    }

    // A document opened by a relative name is copied under its full path: an editor started in
    // another folder restores it into the same file.
    void aCopyNamesItsFileInFull() {
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        const QString before = QDir::currentPath();
        QDir::setCurrent(home_.path());
        const bool loaded = window_->documents()->loadFileIntoCurrent("a.txt");
        QTest::keyClick(window_->editor(), '7');
        auto* recovery = window_->findChild<RecoveryController*>(QStringLiteral("recovery"));
        if (recovery) recovery->flushNow();
        QDir::setCurrent(before);
        QVERIFY(loaded);
        QVERIFY(recovery && recovery->active());
        QStringList paths;
        QDirIterator it(state_ + "/mirscript/recovery", {"*.rec"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            RecoveryCopy copy;
            if (parseRecoveryCopy(readFileOrEmpty(it.next().toStdString()), copy))
                paths << QString::fromStdString(copy.path);
        }
        QCOMPARE(paths, QStringList{QFileInfo(smallScript_).absoluteFilePath()});
        MessageBoxScript::push(QMessageBox::No);
        MessageBoxScript::push(QMessageBox::No);
        window_.reset();
    }

    // A restored document is the document it was: its UTF-8 file with LF line ends gets LF for a
    // new line, and a save asks what any save of it asks: whether to overwrite the file changed
    // on disk since, and whether to keep UTF-8.
    void aRestoredDocumentSavesAsItsDocumentWould() {
        const std::string original = "[@main]\n#SAY\n\xe6\xb5\x8b\xe8\xaf\x95\n";
        const QString path = test::writeHomeFile(home_, "utf8.txt", original);
        RecoveryCopy copy;
        copy.path = path.toStdString();
        copy.encoding = "UTF-8";
        copy.text = original + "typed";
        copy.caret = static_cast<long>(copy.text.size());
        copy.lineEnd = LineEnd::Lf;
        copy.disk = stampFile(copy.path, original);
        // Left by an editor that is gone: its folder and lock file, the lock not held.
        const QString left = state_ + "/mirscript/recovery/i-gone01";
        QVERIFY(QDir().mkpath(left));
        for (const QString& folder : {state_ + "/mirscript", state_ + "/mirscript/recovery", left})
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!test::writeHomeFile(home_, "state/mirscript/recovery/i-gone01/lock", "").isEmpty());
        QVERIFY(!test::writeHomeFile(home_, "state/mirscript/recovery/i-gone01/copy-1.rec",
                                     recoveryHeader(copy, copy.text.size()) + copy.text)
                     .isEmpty());
        // As the editor writes them: a copy others can read would not be trusted.
        for (const char* name : {"lock", "copy-1.rec"})
            QFile::setPermissions(left + "/" + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Another program changes the file after the crash.
        const std::string outside = original + "outside\n";
        QVERIFY(!test::writeHomeFile(home_, "utf8.txt", outside).isEmpty());

        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::Yes);  // restore
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        DocumentController& docs = *window_->documents();
        EditorControl& editor = *window_->editor();
        QCOMPARE(docs.count(), 2);
        QCOMPARE(docs.current(), 2);
        QCOMPARE(editor.text(), copy.text);
        editor.gotoPos(editor.length());
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.text(), copy.text + "\n");

        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::No);  // do not overwrite the changed file
        QVERIFY(!docs.save());
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QVERIFY2(MessageBoxScript::shown().value(0).contains(QStringLiteral("已被其他程序修改")),
                 qPrintable(MessageBoxScript::shown().value(0)));
        QCOMPARE(readFileOrEmpty(copy.path), outside);

        MessageBoxScript::clear();
        MessageBoxScript::push(QMessageBox::Yes);  // overwrite it after all
        MessageBoxScript::push(QMessageBox::No);   // and keep UTF-8
        QVERIFY(docs.save());
        QCOMPARE(MessageBoxScript::shown().size(), 2);
        QVERIFY2(MessageBoxScript::shown().value(1).contains(QStringLiteral("UTF-8")),
                 qPrintable(MessageBoxScript::shown().value(1)));
        QCOMPARE(readFileOrEmpty(copy.path), copy.text + "\n");
        window_.reset();
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--typist") return runTypist(argc, argv);
    QApplication app(argc, argv);
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "recovery_test.moc"
