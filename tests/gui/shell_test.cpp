// The main window as a user drives it: its controls, documents and tabs, saving and closing,
// and a second process handing over a file.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/qt/app_context.h"
#include "app/qt/chinese_ui.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "app/qt/single_instance.h"
#include "app/qt/startup.h"
#include "app/qt/tab_panel.h"
#include "common/file_io.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/file_dialog.h"
#include "editing/qt/editor_control.h"

using namespace ms;

namespace {
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}
}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    QTemporaryDir files_;
    std::unique_ptr<MainWindow> window_;

    DocumentController& docs() { return *window_->documents(); }
    EditorControl& editor() { return *window_->editor(); }
    DocumentTabBar& tabs() { return *window_->control<DocumentTabBar>("选择夹3"); }
    std::string file(const char* name) { return files_.filePath(QString::fromUtf8(name)).toStdString(); }
    std::string write(const char* name, const std::string& bytes) {
        const std::string path = file(name);
        writeFileAtomic(path, bytes);
        return path;
    }
    void type(const QString& text) { QTest::keyClicks(&editor(), text); }
    // Documents 1..n, document i holding "doc<i>", the last one current.
    void makeDocuments(int n) {
        editor().setDocumentText("doc1");
        for (int i = 2; i <= n; ++i) {
            docs().newDocument();
            editor().setDocumentText("doc" + std::to_string(i));
        }
    }
    QStringList documentTexts() {
        QStringList texts;
        const int current = docs().current();
        for (int i = 1; i <= docs().count(); ++i)
            texts << QString::fromStdString(i == current ? editor().text() : docs().documents().at(i).text);
        return texts;
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid() && files_.isValid());
        qputenv("MIRSCRIPT_HOME", home_.path().toUtf8());
        initBaseFolder(std::string());
        MessageBoxScript::enable();
        FileDialogScript::enable();
        QApplication::setQuitOnLastWindowClosed(false);
        installChineseInterface(*qApp);
    }

    void init() {
        MessageBoxScript::clear();
        window_ = std::make_unique<MainWindow>();
        QVERIFY(startUp(*window_, {}));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        window_.reset();
        while (FileDialogScript::enabled()) {
            std::optional<std::string> unused;
            if (!FileDialogScript::takeAnswer(unused)) break;
        }
    }

    void qtTextsAreChinese() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("是(&Y)"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(QCoreApplication::translate("QsciScintilla", "&Undo"), QStringLiteral("撤销(&U)"));
    }

    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("find box") << "编辑框2" << QRect(480, 8, 88, 24) << "";
        QTest::newRow("find button") << "按钮2" << QRect(568, 7, 40, 24) << "查找";
        QTest::newRow("preview check") << "选择框1" << QRect(612, 8, 56, 24) << "可视化";
        QTest::newRow("history") << "组合框" << QRect(672, 10, 152, 20) << "历史打开记录";
        QTest::newRow("progress") << "进度条1" << QRect(320, 32, 568, 32) << "";
        QTest::newRow("document tabs") << "选择夹3" << QRect(152, 34, 688, 20) << "";
        QTest::newRow("left panel") << "选择夹1" << QRect(0, 40, 155, 384) << "";
        QTest::newRow("command tree") << "树型框1" << QRect(1, 20, 152, 364) << "";
        QTest::newRow("segment list") << "列表框1" << QRect(1, 20, 152, 340) << "";
        QTest::newRow("segment search") << "编辑框3" << QRect(0, 360, 104, 20) << "";
        QTest::newRow("segment button") << "按钮3" << QRect(112, 357, 40, 24) << "查找";
        QTest::newRow("editor") << "代码编辑框" << QRect(152, 56, 688, 368) << "";
        QTest::newRow("browser") << "分组框1" << QRect(152, 104, 696, 368) << "";
        QTest::newRow("bottom panel") << "选择夹2" << QRect(0, 425, 848, 130) << "";
        QTest::newRow("help box") << "编辑框1" << QRect(0, 20, 840, 110) << "";
        QTest::newRow("replace from") << "编辑框4" << QRect(208, 41, 96, 24) << "";
        QTest::newRow("replace to") << "编辑框5" << QRect(320, 41, 80, 24) << "";
        QTest::newRow("replace") << "按钮1" << QRect(400, 40, 40, 24) << "替换";
        QTest::newRow("input sorting") << "选择框3" << QRect(544, 39, 120, 24) << "是否开启输入排序";
        QTest::newRow("multi process") << "选择框2" << QRect(672, 39, 128, 24) << "是否允许多个主进程";
        QTest::newRow("line ends") << "按钮11" << QRect(448, 40, 80, 24) << "文件异常处理";
        QTest::newRow("engine group") << "分组框3" << QRect(8, 24, 184, 56) << "";
        QTest::newRow("notice") << "标签1" << QRect(-16, 23, 496, 88) << "";
    }

    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto* widget = window_->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), place);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) QCOMPARE(combo->currentText(), text);
    }

    void windowStartsAsItsFormSays() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("群:欢迎你!"));
        QCOMPARE(window_->control<QToolBar>("工具条1")->geometry(), QRect(8, 8, 374, 40));
        const QStringList texts{"新建", "打开",   "保存",   "另存为", "关闭", "撤销", "重复",
                                "",     "到英文", "到中文", "整理",   "",     "帮助"};
        for (int i = 0; i < texts.size(); ++i) {
            QAction* action = window_->toolbarAction(i);
            QCOMPARE(action ? action->text() : QString(), texts[i]);
            if (action) QVERIFY(!action->icon().isNull());
        }
        QCOMPARE(tabs().count(), 2);
        QCOMPARE(tabs().tabText(0), QStringLiteral("常用位置"));
        QCOMPARE(tabs().tabText(1), QStringLiteral("新建文档"));
        QCOMPARE(tabs().currentIndex(), 1);
        for (const char* hidden : {"列表框", "分组框1", "进度条1"})
            QVERIFY(!window_->control<QWidget>(hidden)->isVisible());
        QVERIFY(window_->control<QRadioButton>("单选框3")->isChecked());
        for (const char* name : {"单选框1", "单选框2", "单选框3"})
            QVERIFY(window_->control<QGroupBox>("分组框3")->isAncestorOf(window_->control<QWidget>(name)));
        QVERIFY(window_->control<QWidget>("选择夹2")->isAncestorOf(window_->control<QLabel>("标签4")));
        QCOMPARE(window_->control<QTimer>("时钟1")->interval(), 400);
        QVERIFY(!window_->control<QTimer>("时钟2")->isActive());
        QCOMPARE(window_->control<QTimer>("时钟3")->interval(), 50);
        QCOMPARE(docs().count(), 1);
        QVERIFY(!docs().isModified(1));
    }

    void helpNamesTheSupportGroupFromTheSettings() {
        window_->toolbarAction(12)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("欢迎加入QQ群:以获得更多技术支持"));
        QVERIFY(appContext().settings().setText(setting::kSupportNumber, "12345"));
        window_->toolbarAction(12)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("欢迎加入QQ群:12345以获得更多技术支持"));
        QVERIFY(appContext().settings().setText(setting::kSupportNumber, ""));
    }

    void opensEachEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");  // UTF-8
        QTest::newRow("gbk") << QByteArray("\xb2\xe2\xca\xd4\r\n[@main]") << QByteArray("测试\r\n[@main]");
        QTest::newRow("utf-8 with signature")
            << QByteArray("\xef\xbb\xbf\xe6\xb5\x8b\xe8\xaf\x95") << QByteArray("测试");
        // The UTF-16 signature stays as an invisible first character.
        QTest::newRow("utf-16le") << QByteArray("\xff\xfe\x4b\x6d\xd5\x8b", 6)
                                  << QByteArray("\xef\xbb\xbf测试");
    }

    void opensEachEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const std::string path = write("脚本.txt", bytes.toStdString());
        type(QStringLiteral("x"));
        MessageBoxScript::push(QMessageBox::No);
        docs().openInto(path);
        QCOMPARE(MessageBoxScript::shown().value(0), QStringLiteral("文件已被修改是否保存!"));
        QCOMPARE(QByteArray::fromStdString(editor().text()), text);
        QCOMPARE(window_->windowTitle(), QString::fromStdString(path));
        QCOMPARE(tabs().tabText(1), QStringLiteral("脚本.txt"));
        QVERIFY(!docs().isModified(1));
        QVERIFY(!editor().isUndoAvailable());
        QCOMPARE(appContext().settings().dialogFolder(), files_.path().toStdString() + "/");
    }

    void missingFileChangesNothing() {
        const std::string path = write("a.txt", "abc");
        docs().openInto(path);
        type(QStringLiteral("x"));
        docs().loadFileIntoCurrent(file("missing.txt"));
        QCOMPARE(MessageBoxScript::shown().last(),
                 QString::fromStdString("文件:" + file("missing.txt") + ",不存在!"));
        QCOMPARE(docs().path(1), path);
        QVERIFY(docs().isModified(1));
        QCOMPARE(editor().text(), std::string("xabc"));
    }

    void editsMarkModifiedButLoadsDoNot() {
        editor().setDocumentText("abc");
        QVERIFY(!docs().isModified(1));
        editor().insertTextAt(0, "tree ");
        QVERIFY(docs().isModified(1));
        docs().loadFileIntoCurrent(write("b.txt", "b"));
        QVERIFY(!docs().isModified(1));
        type(QStringLiteral("z"));
        QVERIFY(docs().isModified(1));
        FileDialogScript::push(file("undo.txt"));
        QVERIFY(docs().save());
        editor().undo();
        QVERIFY(docs().isModified(1));
    }

    void switchingBackRestoresTextSelectionAndScroll() {
        editor().setDocumentText(lines(300));
        editor().lineScroll(0, 120);
        editor().setSel(editor().positionFromLine(130), editor().positionFromLine(130) + 4);
        const int top = editor().firstVisibleLine();
        QVERIFY(top > 0);
        docs().newDocument();
        QCOMPARE(docs().current(), 2);
        QCOMPARE(editor().length(), 0L);
        QCOMPARE(window_->windowTitle(), QStringLiteral("新建文档.txt"));
        type(QStringLiteral("second"));
        tabs().setCurrentIndex(1);
        QCOMPARE(docs().current(), 1);
        QCOMPARE(editor().text(), lines(300));
        QCOMPARE(editor().selectionStart(), editor().positionFromLine(130));
        QCOMPARE(editor().selectionEnd(), editor().positionFromLine(130) + 4);
        QCOMPARE(editor().firstVisibleLine(), top);
        tabs().setCurrentIndex(0);
        QVERIFY(window_->control<QGroupBox>("分组框1")->isVisible());
        QCOMPARE(docs().current(), 1);
        tabs().setCurrentIndex(2);
        QVERIFY(!window_->control<QGroupBox>("分组框1")->isVisible());
        QCOMPARE(editor().text(), std::string("second"));
        QVERIFY(docs().isModified(2));
        QVERIFY(!docs().isModified(1));
    }

    void toolbarCloseClosesTheSelectedDocument() {
        makeDocuments(4);
        tabs().setCurrentIndex(3);
        window_->toolbarAction(4)->trigger();
        QCOMPARE(docs().count(), 3);
        QCOMPARE(docs().current(), 2);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(documentTexts(), QStringList({"doc1", "doc2", "doc4"}));
        tabs().setCurrentIndex(1);
        window_->toolbarAction(4)->trigger();  // document 1 never closes
        QCOMPARE(docs().count(), 3);
    }

    void rightClickClosesTheTabUnderTheMouse() {
        makeDocuments(5);
        QCOMPARE(tabs().currentIndex(), 5);
        QTest::mouseRelease(&tabs(), Qt::RightButton, {}, tabs().tabRect(3).center());
        QCOMPARE(docs().count(), 4);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(documentTexts(), QStringList({"doc1", "doc2", "doc4", "doc5"}));
        for (int tab : {1, 0}) {
            QTest::mouseRelease(&tabs(), Qt::RightButton, {}, tabs().tabRect(tab).center());
            QCOMPARE(docs().count(), 4);
        }
    }

    void closingAModifiedDocumentAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dialogConfirms");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no") << int(QMessageBox::No) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("yes then save") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("yes then dialog cancelled") << int(QMessageBox::Yes) << false << false;
    }

    void closingAModifiedDocumentAsks() {
        QFETCH(int, answer);
        QFETCH(bool, dialogConfirms);
        QFETCH(bool, closed);
        docs().newDocument();
        type(QStringLiteral("text"));
        MessageBoxScript::push(static_cast<QMessageBox::StandardButton>(answer));
        FileDialogScript::push(dialogConfirms ? std::optional<std::string>(file("closing")) : std::nullopt);
        window_->toolbarAction(4)->trigger();
        QCOMPARE(MessageBoxScript::shown().last(), QStringLiteral("文件已被修改是否保存!"));
        QCOMPARE(docs().count(), closed ? 1 : 2);
        if (dialogConfirms) QCOMPARE(readFileOrEmpty(file("closing.txt")), std::string("text"));
    }

    void savingANewDocumentAddsTxtAndSaveAsDoesNot() {
        editor().replaceSelection("测试");
        FileDialogScript::push(file("out.log"));
        QVERIFY(docs().save());
        QCOMPARE(FileDialogScript::lastTitle(), QStringLiteral("输入或选择保存的路径!"));
        QCOMPARE(FileDialogScript::lastInitialName(), std::string());
        QCOMPARE(readFileOrEmpty(file("out.log.txt")), std::string("\xb2\xe2\xca\xd4"));
        QCOMPARE(docs().path(1), file("out.log.txt"));
        QVERIFY(!docs().isModified(1));
        QCOMPARE(window_->windowTitle(), QStringLiteral("群:欢迎你!"));  // a save leaves the caption
        FileDialogScript::push(file("copy.log"));
        docs().saveAs();
        QCOMPARE(readFileOrEmpty(file("copy.log")), std::string("\xb2\xe2\xca\xd4"));
        QCOMPARE(docs().path(1), file("copy.log"));
    }

    void aFailedSaveIsReportedAndKeepsTheDocumentModified() {
        type(QStringLiteral("keep me"));
        FileDialogScript::push(file("no-such-folder/x.txt"));
        QVERIFY(!docs().save());
        QVERIFY(docs().isModified(1));
        QVERIFY(docs().path(1).empty());
        QVERIFY(
            MessageBoxScript::shown().last().contains(QString::fromStdString(file("no-such-folder/x.txt"))));
        // The close sequence stops too: the window stays open.
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("no-such-folder/x.txt"));
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
    }

    void charactersGbkCannotHoldAreAskedAbout() {
        editor().replaceSelection("a\u00e9\u0e01b");  // Thai has no form in GBK
        const std::string path = file("thai.txt");
        MessageBoxScript::push(QMessageBox::No);
        FileDialogScript::push(path);
        QVERIFY(!docs().save());
        QVERIFY(!fileExists(path));
        QVERIFY(docs().isModified(1));
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(path);
        QVERIFY(docs().save());
        QCOMPARE(readFileOrEmpty(path), std::string("a\xa8\xa6?b"));
    }

    void yesWithACancelledSaveStopsTheOpen() {
        type(QStringLiteral("unsaved"));
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(std::nullopt);                 // the save dialog
        FileDialogScript::push(write("other.txt", "other"));  // an open dialog would take this
        window_->toolbarAction(1)->trigger();
        QCOMPARE(editor().text(), std::string("unsaved"));
        QCOMPARE(FileDialogScript::lastTitle(), QStringLiteral("输入或选择保存的路径!"));
    }

    void closeSequenceAsksAboutEveryModifiedDocument() {
        type(QStringLiteral("one"));
        docs().newDocument();
        type(QStringLiteral("two"));
        MessageBoxScript::push(QMessageBox::No);
        MessageBoxScript::push(QMessageBox::Cancel);
        QVERIFY(!window_->close());
        QCOMPARE(MessageBoxScript::shown().mid(MessageBoxScript::shown().size() - 2),
                 QStringList({"\r\n 文件已被修改是否保存!", "\r\n 文件已被修改是否保存!"}));
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(std::nullopt);
        QVERIFY(!window_->close());
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("first"));
        MessageBoxScript::push(QMessageBox::Yes);
        FileDialogScript::push(file("second.txt"));
        QVERIFY(window_->close());
        QCOMPARE(readFileOrEmpty(file("first.txt")), std::string("one"));
        QCOMPARE(readFileOrEmpty(file("second.txt")), std::string("two"));
    }

    void maximizeThenRestoreAppliesTheLayoutRule() {
        window_->showMaximized();
        QTRY_VERIFY(window_->layoutState() == 3);
        QTRY_COMPARE(editor().width(), window_->width() - 147);
        QCOMPARE(editor().height(), window_->height() - 165);
        QCOMPARE(window_->control<QWidget>("选择夹2")->y(), 56 + editor().height());
        window_->showNormal();
        QTRY_VERIFY(window_->layoutState() == 0);
        QCOMPARE(editor().size(), QSize(688, 344));
        QCOMPARE(window_->control<QWidget>("选择夹2")->geometry(), QRect(0, 425, 848, 130));
        QCOMPARE(window_->control<QWidget>("编辑框3")->y(), 320);
    }

    void aSecondProcessHandsOverItsFile() {
        const std::string path = write("handed.txt", "\xb2\xe2\xca\xd4");
        tabs().setCurrentIndex(0);
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRSCRIPT_HOME", home_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"), {QString::fromStdString(path)});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(docs().count(), 2, 20000);
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(docs().current(), 2);
        QCOMPARE(tabs().currentIndex(), 2);
        QCOMPARE(tabs().tabText(2), QStringLiteral("handed.txt"));
        QCOMPARE(editor().text(), std::string("测试"));
        QCOMPARE(window_->windowTitle(), QString::fromStdString(path));
        QVERIFY(!window_->control<QGroupBox>("分组框1")->isVisible());
    }

    // A socket file left behind by a crashed editor does not keep the next one from starting;
    // that one then receives hand-overs, and with "sfdg" = "2" a further start runs on its own.
    void staleSocketIsReplacedAndSfdgTwoStartsAnotherInstance() {
        QTemporaryDir home;
        const std::string ownHome = appContext().baseFolder;
        appContext().baseFolder = home.path().toStdString() + "/";
        const QString name = SingleInstance::socketName();
        appContext().baseFolder = ownHome;
        {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = name.toLocal8Bit();
            QVERIFY(static_cast<size_t>(path.size()) < sizeof(address.sun_path));
            memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);  // the file stays, nobody listens
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRSCRIPT_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        auto start = [&env](QProcess& process, const QStringList& arguments) {
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(MIRSCRIPT_BIN_DIR "/mirscript"), arguments);
            return process.waitForStarted();
        };
        auto listening = [&name] {
            QLocalSocket probe;
            probe.connectToServer(name);
            const bool ok = probe.waitForConnected(200);
            probe.abort();
            return ok;
        };
        QProcess first;
        QVERIFY(start(first, {}));
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
        QVERIFY(first.state() == QProcess::Running);

        QProcess second;
        QVERIFY(start(second, {QString::fromStdString(write("to-first.txt", "x"))}));
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);

        QVERIFY(Settings::inFolder(home.path().toStdString()).setSeveralInstances(true));
        QProcess third;
        QVERIFY(start(third, {}));
        QVERIFY(!third.waitForFinished(3000));
        QVERIFY(first.state() == QProcess::Running);
        third.kill();
        first.kill();
        third.waitForFinished();
        first.waitForFinished();
        QLocalServer::removeServer(name);  // the killed editor's socket file
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
