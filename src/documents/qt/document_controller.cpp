#include "documents/qt/document_controller.h"

#include <QGroupBox>
#include <QTimer>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/message_box.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/file_dialog.h"
#include "documents/script_file.h"
#include "editing/qt/editor_control.h"

namespace ms {

namespace {
const QString kNewTitle = QStringLiteral("新建文档");
const QString kModifiedPrompt = QStringLiteral("文件已被修改是否保存!");

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

QString fileTitle(const std::string& path) {
    const std::string name = fileNamePart(path);
    return q(name.empty() ? path : name);
}
}  // namespace

DocumentController::DocumentController(MainWindow& window)
    : QObject(&window),
      window_(window),
      editor_(*window.editor()),
      tabs_(*window.control<DocumentTabBar>("选择夹3")),
      browser_(*window.control<QWidget>("分组框1")) {
    connect(&editor_, &EditorControl::textEdited, this, &DocumentController::markModified);
    connect(&tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!selecting_) switchTo(index);
    });
    connect(&tabs_, &DocumentTabBar::tabRightReleased, this, [this](int index) {
        if (index >= 2) closeDocument(index);
    });
}

void DocumentController::setCaption(const QString& caption) { window_.setWindowTitle(caption); }

void DocumentController::markModified() {
    if (editor_.loading()) return;
    set_.currentEntry().saved = false;
}

void DocumentController::storeCurrent() {
    DocumentEntry& entry = set_.currentEntry();
    entry.text = editor_.text();
    entry.view = ViewState{editor_.selectionStart(), editor_.selectionEnd(), editor_.firstVisibleLine()};
}

void DocumentController::showDocument(int i) {
    DocumentEntry& entry = set_.at(i);
    editor_.setDocumentText(entry.text);
    // The editor now holds the live text; a second copy would only cost memory.
    std::string().swap(entry.text);
    editor_.setSel(entry.view.selectionStart, entry.view.selectionEnd);
    editor_.lineScroll(0, -editor_.lineCount());
    editor_.lineScroll(0, entry.view.firstVisibleLine);
    editor_.setFocus();
}

void DocumentController::selectTab(int index) {
    const bool was = selecting_;
    selecting_ = true;
    tabs_.setCurrentIndex(index);
    selecting_ = was;
}

void DocumentController::switchTo(int tab) {
    // A conversion run writes its result back into the document it read: keep that one shown.
    if (appContext().conversionRunning && tab != 0 && tab != set_.current()) {
        selectTab(set_.current());
        return;
    }
    if (tab == 0) {
        browser_.show();
        browser_.raise();
        return;
    }
    if (!set_.valid(tab)) return;
    if (browser_.isVisible()) browser_.hide();
    if (tab != set_.current()) {
        storeCurrent();
        set_.setCurrent(tab);
        showDocument(tab);
    } else {
        editor_.setFocus();
    }
    emit currentChanged(tab);
}

void DocumentController::newDocument() {
    tabs_.addTab(kNewTitle);
    set_.append(DocumentEntry{});
    setCaption(kNewTitle + QStringLiteral(".txt"));
    tabs_.setCurrentIndex(tabs_.count() - 1);
}

bool DocumentController::confirmSaveIfModified() {
    if (!isModified(current())) return true;
    switch (askYesNoCancel(kModifiedPrompt)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void DocumentController::openInto(const std::string& path) {
    if (path.empty() || !confirmSaveIfModified()) return;
    loadFileIntoCurrent(path, true);
}

void DocumentController::openIntoWithDialog() {
    if (!confirmSaveIfModified()) return;
    std::string chosen = set_.currentEntry().path;
    if (!pickOpenPath(chosen)) return;
    loadFileIntoCurrent(chosen, true);
}

bool DocumentController::loadFileIntoCurrent(const std::string& path, bool detectSignature) {
    if (appContext().conversionRunning) {
        info(QStringLiteral("正在转换脚本,请等转换结束后再打开文件。"));
        return false;
    }
    const std::string resolved = resolvePath(path);
    if (path.empty() || !fileExists(resolved) || isDirectory(resolved)) {
        info(QStringLiteral("文件:") + q(path) + QStringLiteral(",不存在!"));
        return false;
    }
    std::string text;
    {
        std::string bytes;
        std::string error;
        if (!readFileBytes(resolved, bytes, &error)) {
            info(QStringLiteral("无法读取文件:\r\n") + q(error));
            return false;
        }
        text = decodeScriptBytes(bytes, detectSignature);
    }
    editor_.setDocumentText(text);
    std::string().swap(text);
    DocumentEntry& entry = set_.currentEntry();
    entry.path = resolved;
    entry.saved = true;
    entry.view = ViewState{};
    setCaption(q(resolved));
    rememberFolder(resolved);
    tabs_.setTabText(set_.current(), fileTitle(resolved));
    editor_.emptyUndoBuffer();
    emit fileOpened(q(resolved));
    return true;
}

void DocumentController::loadStartupFile(const std::string& path) {
    const std::string resolved = resolvePath(path);
    std::string text = decodeScriptBytes(readFileOrEmpty(resolved));
    editor_.setDocumentText(text);
    std::string().swap(text);
    DocumentEntry& entry = set_.currentEntry();
    entry.path = fileExists(resolved) ? resolved : path;
    entry.saved = true;
    setCaption(q(entry.path));
    tabs_.setTabText(set_.current(), fileTitle(entry.path));
}

std::string DocumentController::saveFolder() const { return appContext().settings().dialogFolder(); }

void DocumentController::rememberFolder(const std::string& path) {
    const std::string folder = folderPart(path);
    if (!folder.empty()) appContext().settings().setDialogFolder(folder);
}

bool DocumentController::writeDocument(const std::string& path, std::string_view utf8, bool& cancelled) {
    cancelled = false;
    size_t replaced = 0;
    const GbkText bytes = toGbk(utf8, &replaced);
    if (replaced > 0 && askYesNo(q(unencodableQuestion(replaced))) != QMessageBox::Yes) {
        cancelled = true;
        return false;
    }
    std::string error;
    if (!writeFileAtomic(path, bytes, &error)) {
        info(QStringLiteral("保存文件失败,文件未被修改:\r\n") + q(error.empty() ? path : error));
        return false;
    }
    return true;
}

bool DocumentController::saveDocument(int i) {
    if (!set_.valid(i)) return false;
    if (set_.at(i).saved) return true;
    std::string target = set_.at(i).path;
    if (target.empty()) {
        appContext().dialogFolder = saveFolder();
        std::string chosen;
        if (!pickSavePath(chosen)) return false;
        target = withTxtSuffix(chosen);
    }
    const bool isCurrent = i == set_.current();
    bool cancelled = false;
    if (!writeDocument(target, isCurrent ? editor_.textView() : std::string_view(set_.at(i).text), cancelled))
        return false;
    DocumentEntry& entry = set_.at(i);
    entry.path = target;
    entry.saved = true;
    rememberFolder(target);
    return true;
}

bool DocumentController::save() { return saveDocument(set_.current()); }

void DocumentController::saveAs() {
    appContext().dialogFolder = saveFolder();
    std::string chosen;
    if (!pickSavePath(chosen)) return;
    bool cancelled = false;
    if (!writeDocument(chosen, editor_.textView(), cancelled)) return;
    DocumentEntry& entry = set_.currentEntry();
    entry.saved = true;
    entry.path = chosen;
    rememberFolder(chosen);
}

void DocumentController::closeDocument(int i) {
    if (i < 2 || !set_.valid(i)) return;
    if (!set_.at(i).saved) {
        switch (askYesNoCancel(kModifiedPrompt)) {
        case QMessageBox::Yes:
            // A save that did not happen (cancelled dialog, failed write) keeps the document.
            if (!saveDocument(i)) return;
            break;
        case QMessageBox::No:
            break;
        default:
            return;
        }
    }
    if (i != set_.current()) storeCurrent();
    const bool was = selecting_;
    selecting_ = true;
    tabs_.removeTab(i);
    set_.remove(i);
    set_.setCurrent(i - 1);
    if (browser_.isVisible()) browser_.hide();
    tabs_.setCurrentIndex(i - 1);
    selecting_ = was;
    showDocument(i - 1);
    emit currentChanged(i - 1);
}

void DocumentController::closeSelected() {
    const int selected = tabs_.currentIndex();
    if (tabs_.count() < 3 || selected <= 1) return;
    closeDocument(selected);
}

void DocumentController::addFromPath(const std::string& path) {
    // A file handed over during a conversion run opens once the run has written its result.
    if (appContext().conversionRunning) {
        QTimer::singleShot(200, this, [this, path] { addFromPath(path); });
        return;
    }
    const std::string resolved = resolvePath(path);
    DocumentEntry entry;
    entry.path = fileExists(resolved) ? resolved : path;
    entry.text = decodeScriptBytes(readFileOrEmpty(resolved));
    entry.saved = true;
    const std::string shown = entry.path;
    set_.append(std::move(entry));
    setCaption(q(shown));
    tabs_.addTab(fileTitle(shown));
    tabs_.setCurrentIndex(tabs_.count() - 1);
}

}  // namespace ms
