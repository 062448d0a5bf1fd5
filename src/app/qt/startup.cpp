#include "app/qt/startup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/instance_channel.h"
#include "app/qt/app_context.h"
#include "app/qt/fatal_error.h"
#include "app/qt/features.h"
#include "app/qt/main_window.h"
#include "app/qt/single_instance.h"
#include "commands/qt/command_set.h"
#include "common/file_error_text.h"
#include "common/file_io.h"
#include "common/file_lock.h"
#include "common/path_resolve.h"
#include "common/qt/message_box.h"
#include "common/qt/server_root_folder.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/file_dialog.h"
#include "documents/qt/recovery_controller.h"
#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
// Windows colour values in the program's looks are 0x00BBGGRR.
QColor bgr(unsigned value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

void setEditorLook(EditorControl& editor) {
    editor.setMarginWidthN(sci::kLineNumberMargin, 10);
    editor.styleSetFore(sci::kLineNumberStyle, bgr(0x000080));
    editor.styleSetBack(sci::kLineNumberStyle, bgr(0xECECEC));
    editor.styleSetFont(sci::kDefaultStyle, QStringLiteral("宋体"));
    editor.setMarginWidthN(sci::kMarkerMargin, 10);
    editor.markerDefine(sci::kLockedLineMarker, QsciScintillaBase::SC_MARK_CIRCLE);
}

// The line-number margin grows with the number of digits of the last line: a fixed 10 pixels
// shows only the last digit from line 10 on.
void fitLineNumberMargin(EditorControl& editor) {
    int digits = 1;
    for (int lines = editor.lineCount(); lines >= 10; lines /= 10) ++digits;
    const std::string sample(static_cast<size_t>(digits), '9');
    const long width = editor.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                            static_cast<uintptr_t>(sci::kLineNumberStyle), sample.c_str());
    editor.setMarginWidthN(sci::kLineNumberMargin, std::max(10, static_cast<int>(width) + 6));
}
// A FIFO, device or folder in place of jbpz.ini is never read (it could block the start for
// ever); the defaults are used and the user is told why.
void reportUnusableSettingsFile(const std::string& path) {
    std::string bytes, error;
    if (fileExists(path) || isDirectory(path))
        if (!readFileBytes(path, bytes, &error))
            info(QStringLiteral("设置文件无法读取,本次使用默认设置:\r\n") +
                 QString::fromStdString(chineseFileError(error)));
}
}  // namespace

void offerUnfinishedSaves() {
    std::vector<std::string> ignored;
    const std::vector<UnfinishedSave> saves = findUnfinishedSaves(&ignored);
    if (!ignored.empty()) {
        QString text = QStringLiteral("以下未完成保存的记录不属于您本人或可被他人改动,已忽略:");
        for (const std::string& why : ignored)
            text += QStringLiteral("\r\n") + QFile::decodeName(QByteArray::fromStdString(why));
        info(text);
    }
    for (const UnfinishedSave& save : saves) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(save.target));
        if (askYesNo(QStringLiteral("上次保存文件时程序中断,文件不完整:\r\n") + name +
                     QStringLiteral("\r\n要恢复保存前的内容吗?(选“否”则保留文件现在的内容)")) !=
            QMessageBox::Yes) {
            discardUnfinishedSave(save);
            continue;
        }
        std::string error;
        if (!restoreUnfinishedSave(save, &error))
            info(QStringLiteral("无法恢复文件,保存前的内容仍留在:\r\n") +
                 QFile::decodeName(QByteArray::fromStdString(save.record)) + QStringLiteral("\r\n") +
                 QString::fromStdString(chineseFileError(error)));
    }
}

bool startUp(MainWindow& window, const std::vector<std::string>& arguments, const QString& settingsNotice) {
    const Settings settings = appContext().settings();
    std::vector<std::string> files;
    for (const std::string& argument : arguments)
        if (!argument.empty()) files.push_back(argument);

    // Instance check. Under the decision lock, so of any number of simultaneous starts one
    // becomes the running instance and every other one hands over to it.
    std::unique_ptr<FileLock> deciding;
    if (settings.singleInstance()) {
        const QString lockName = SingleInstance::decisionLockName();
        if (!lockName.isEmpty()) deciding = std::make_unique<FileLock>(lockName.toStdString());
        std::vector<std::string> handed;
        for (const std::string& file : files) {
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
            handed.push_back(ec ? file : absolute.string());
        }
        if (SingleInstance::handOver(handed)) return false;
    }

    window.show();
    // Listening before any question of the start-up: a second start meanwhile hands its files
    // over at once instead of waiting, without a word, for the decision lock. What arrives before
    // the start-up is done opens at its end.
    auto* instance = new SingleInstance(&window);
    instance->listen();
    deciding.reset();
    auto handedEarly = std::make_shared<std::vector<std::string>>();
    auto started = std::make_shared<bool>(false);
    QObject::connect(instance, &SingleInstance::raiseRequested, &window,
                     [&window] { window.restoreAndRaise(); });
    QObject::connect(instance, &SingleInstance::fileHandedOver, &window,
                     [&window, handedEarly, started](const QByteArray& path) {
                         if (!*started) {
                             handedEarly->push_back(path.toStdString());
                             return;
                         }
                         window.flashCaption();
                         window.documents()->addFromPath(path.toStdString());
                         window.editor()->setFocus();
                     });
    if (settings.singleInstance()) {
        std::string channelProblem;
        const bool channel = !instanceChannelFolder(&channelProblem).empty();
        if (!channelProblem.empty())
            info(QStringLiteral("编辑器之间的私有通道有问题:\r\n") +
                 QFile::decodeName(QByteArray::fromStdString(channelProblem)) +
                 (channel ? QString()
                          : QStringLiteral(
                                "\r\n本次运行没有通道:再次启动的编辑器不会把文件交给这里,而是各自运行。")));
    }
    if (!settingsNotice.isEmpty()) info(QStringLiteral("设置文件:\r\n") + settingsNotice);
    reportUnusableSettingsFile(settings.path());
    offerUnfinishedSaves();

    EditorControl& editor = *window.editor();
    setEditorLook(editor);
    editor.styleSetSize(sci::kDefaultStyle, 12);
    fitLineNumberMargin(editor);
    QObject::connect(&editor, &QsciScintilla::linesChanged, &editor, [&editor, digits = 0]() mutable {
        int now = 1;
        for (int lines = editor.lineCount(); lines >= 10; lines /= 10) ++now;
        if (now == digits) return;
        digits = now;
        fitLineNumberMargin(editor);
    });

    const int engine = settings.engine();
    if (engine == 2) {
        if (auto* blue = window.control<QRadioButton>("单选框3")) blue->setChecked(true);
    } else if (auto* sky = window.control<QRadioButton>("单选框2")) {
        sky->setChecked(true);
    }

    installFatalErrorHandler();

    std::string problem;
    if (!window.commands()->load(engine, &problem))
        info(QStringLiteral("命令数据文件无法使用,命令表为空:\r\n") +
             QString::fromStdString(chineseFileError(problem)));

    setDialogStartFolder(settings.dialogFolder());
    window.serverRoot()->setPath(settings.serverRoot());
    if (auto* sorting = window.control<QCheckBox>("选择框3")) sorting->setChecked(settings.inputSorting());
    if (auto* multi = window.control<QCheckBox>("选择框2")) multi->setChecked(settings.severalInstances());
    if (auto* progress = window.control<QProgressBar>("进度条1")) progress->raise();
    if (auto* history = window.control<QComboBox>("组合框")) {
        history->clear();
        history->addItem(QStringLiteral("历史打开记录"), 0);
        history->setCurrentIndex(0);
    }

    // The first file takes the empty first tab; every further one opens in a tab of its own.
    for (size_t i = 0; i < files.size(); ++i) {
        if (i == 0) window.documents()->loadStartupFile(files[i]);
        else window.documents()->addFromPath(files[i]);
    }

    editor.styleSetFore(sci::kCommandWordStyle, bgr(0x0000FF));
    editor.styleSetFore(sci::kRedStyle, bgr(0xFF0000));
    editor.styleSetFore(sci::kDialogBlockStyle, bgr(0xC06000));

    installFeatures(window);
    // Last, so a restored copy meets every feature like a document opened by hand.
    auto* recovery = new RecoveryController(*window.documents(), editor, &window);
    recovery->offerLeftCopies();
    *started = true;
    for (const std::string& path : *handedEarly) window.documents()->addFromPath(path);
    handedEarly->clear();
    editor.setFocus();
    return true;
}

}  // namespace ms
