#include "documents/qt/document_controller.h"

#include <QEvent>
#include <QGroupBox>

#include "common/file_error_text.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/disk_stamp.h"
#include "documents/qt/document_tab_bar.h"
#include "documents/qt/file_dialog.h"
#include "documents/recovery_store.h"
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

// A file as an open reads it: every open path goes through here, so all read alike.
struct LoadedFile {
    FileText text;
    DiskStamp disk;
    // The file's bytes when it was read as GBK: decoding them gave the text and encoding the
    // text gives them back, so the script model takes them instead of encoding the text again.
    std::string gbk;
};

bool readDocumentFile(const std::string& path, LoadedFile& out, std::string* error,
                      const TextEncoding* forced = nullptr) {
    std::string bytes;
    if (!readScriptFile(path, bytes, error)) return false;
    // A save of this file killed before its rename left its temporary file beside it.
    removeLeftSaveFiles(path);
    out.text = forced ? decodeFileBytesAs(bytes, *forced) : decodeFileBytes(bytes);
    out.disk = stampFile(path, bytes);
    if (out.text.encoding.encoding == TextEncoding::Gbk) out.gbk = std::move(bytes);
    return true;
}

void takeLoaded(DocumentEntry& entry, LoadedFile& loaded) {
    entry.lineEnd = majorityLineEnd(loaded.text.text);
    entry.encoding = loaded.text.encoding;
    entry.encodingAsked = false;
    entry.keepEncoding = false;
    entry.disk = loaded.disk;
}
}  // namespace

DocumentController::DocumentController(QWidget& window, EditorControl& editor, DocumentTabBar& tabs,
                                       QWidget& browserPage, Settings settings)
    : QObject(&window),
      window_(window),
      editor_(editor),
      tabs_(tabs),
      browser_(browserPage),
      settings_(std::move(settings)) {
    connect(&editor_, &EditorControl::textEdited, this, &DocumentController::markModified);
    connect(&tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!selecting_) switchTo(index);
    });
    connect(&tabs_, &DocumentTabBar::tabRightReleased, this, [this](int index) {
        if (index >= 2) closeDocument(index);
    });
    editor_.installEventFilter(this);
}

bool DocumentController::eventFilter(QObject* watched, QEvent* event) {
    // While the browser page covers the editor, typing must not reach the document beneath it.
    // The event's kind is asked first: while the window is torn down the editor still receives
    // other events after the browser page is gone.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::Drop:
        if (watched == &editor_ && browser_.isVisible()) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DocumentController::setCaption(const QString& caption) { window_.setWindowTitle(caption); }

void DocumentController::showTitles() {
    for (int i = 1; i <= set_.count() && i < tabs_.count(); ++i) {
        const std::string& path = set_.at(i).path;
        tabs_.setTabText(i, path.empty() ? kNewTitle : fileTitle(path));
    }
    const std::string& path = set_.currentEntry().path;
    setCaption(path.empty() ? kNewTitle + QStringLiteral(".txt") : q(path));
    emit stateChanged();
}

void DocumentController::markModified() {
    if (editor_.loading()) return;
    DocumentEntry& entry = set_.currentEntry();
    if (!entry.saved) return;
    entry.saved = false;
    emit stateChanged();
}

void DocumentController::storeCurrent() {
    DocumentEntry& entry = set_.currentEntry();
    entry.text = editor_.text();
    entry.view = ViewState{editor_.selectionStart(), editor_.selectionEnd(), editor_.firstVisibleLine()};
}

void DocumentController::showDocument(int i) {
    DocumentEntry& entry = set_.at(i);
    editor_.setDocumentText(entry.text);
    useLineEnd(entry.lineEnd);
    // The editor now holds the live text; a second copy would only cost memory.
    loadedText_ = std::move(entry.text);
    entry.text.clear();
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
    if (!set_.maySwitchTo(tab)) {
        if (set_.runActive()) selectTab(set_.current());
        return;
    }
    if (tab == 0) {
        browser_.show();
        browser_.raise();
        if (editor_.hasFocus()) browser_.setFocus();
        return;
    }
    if (browser_.isVisible()) browser_.hide();
    // A switch the program makes (a jump, a rename, a file opened twice) shows the same tab as
    // the editor.
    if (tabs_.currentIndex() != tab) selectTab(tab);
    if (tab != set_.current()) {
        storeCurrent();
        set_.setCurrent(tab);
        showDocument(tab);
    } else {
        editor_.setFocus();
    }
    showTitles();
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
    if (path.empty() || showIfOpenElsewhere(path) || !confirmSaveIfModified()) return;
    loadFileIntoCurrent(path);
}

int DocumentController::documentOfFile(const std::string& path) const {
    if (path.empty()) return 0;
    for (int i = 1; i <= set_.count(); ++i)
        if (!set_.at(i).path.empty() && sameFile(set_.at(i).path, path)) return i;
    return 0;
}

bool DocumentController::showIfOpenElsewhere(const std::string& path) {
    const int open = documentOfFile(path);
    if (open == 0 || open == set_.current()) return false;
    // Two tabs of one file would be edited and saved against each other.
    showOpenDocument(open);
    return true;
}

void DocumentController::showOpenDocument(int i) {
    switchTo(i);
    if (set_.current() != i) return;
    const DocumentEntry& entry = set_.at(i);
    // Opening a file asks for what it holds: a copy without changes of the user's is read again
    // when another program changed the file. Changes of the user's stay (a save then asks).
    if (entry.saved && changedOnDisk(entry.disk, entry.path)) loadFileIntoCurrent(entry.path, false);
    emit fileRead(q(set_.at(i).path));
}

void DocumentController::openIntoWithDialog() {
    if (!confirmSaveIfModified()) return;
    std::string chosen = set_.currentEntry().path;
    bool confirmed = false;
    if (!pickOpenPath(chosen, &confirmed) || !confirmed) return;
    if (showIfOpenElsewhere(chosen)) return;
    loadFileIntoCurrent(chosen);
}

bool DocumentController::loadFileIntoCurrent(const std::string& path, bool remember) {
    if (!set_.mayReplaceCurrent()) {
        info(QStringLiteral("正在转换脚本,请等转换结束后再打开文件。"));
        return false;
    }
    if (showIfOpenElsewhere(path)) return true;
    const std::string resolved = resolvePath(path);
    if (path.empty() || (!fileExists(resolved) && !isDirectory(resolved))) {
        info(QStringLiteral("文件:") + q(path) + QStringLiteral(",不存在!"));
        return false;
    }
    LoadedFile loaded;
    std::string error;
    if (!readDocumentFile(resolved, loaded, &error)) {
        info(QStringLiteral("无法读取文件:\r\n") + q(chineseFileError(error)));
        return false;
    }
    DocumentEntry& entry = set_.currentEntry();
    takeLoaded(entry, loaded);
    editor_.setDocumentText(loaded.text.text, std::move(loaded.gbk));
    loadedText_ = std::move(loaded.text.text);
    useLineEnd(entry.lineEnd);
    entry.path = resolved;
    entry.saved = true;
    entry.view = ViewState{};
    if (remember) rememberFolder(resolved);
    showFileInfo(set_.current());
    showTitles();
    editor_.emptyUndoBuffer();
    if (remember) {
        emit fileOpened(q(resolved));
        emit fileRead(q(resolved));
    }
    emit documentStateChanged();
    return true;
}

bool DocumentController::reopenCurrentAs(TextEncoding encoding) {
    DocumentEntry& entry = set_.currentEntry();
    if (entry.path.empty() || !set_.mayReplaceCurrent()) return false;
    if (!entry.saved &&
        askYesNo(QStringLiteral("重新读入将放弃对文档的修改。\r\n是否继续?")) != QMessageBox::Yes)
        return false;
    LoadedFile loaded;
    std::string error;
    if (!readDocumentFile(entry.path, loaded, &error, &encoding)) {
        info(QStringLiteral("无法读取文件:\r\n") + q(error.empty() ? entry.path : chineseFileError(error)));
        return false;
    }
    takeLoaded(entry, loaded);
    editor_.setDocumentText(loaded.text.text, std::move(loaded.gbk));
    useLineEnd(entry.lineEnd);
    entry.saved = true;
    entry.view = ViewState{};
    showFileInfo(set_.current());
    showTitles();
    editor_.emptyUndoBuffer();
    return true;
}

void DocumentController::showFileInfo(int i) {
    // Until the window has a status line, the tab's tip tells what the file was read as.
    const DocumentEntry& entry = set_.at(i);
    tabs_.setTabToolTip(i, entry.path.empty() ? QString()
                                              : q(entry.path + "\n编码: " + encodingName(entry.encoding)));
}

void DocumentController::loadStartupFile(const std::string& path) {
    const std::string resolved = resolvePath(path);
    LoadedFile loaded;
    // A missing file is a new one; a folder, FIFO, device or unreadable file is refused.
    if (fileExists(resolved) || isDirectory(resolved)) {
        std::string error;
        if (!readDocumentFile(resolved, loaded, &error)) {
            info(QStringLiteral("无法读取文件:\r\n") + q(chineseFileError(error)));
            return;
        }
    }
    DocumentEntry& entry = set_.currentEntry();
    takeLoaded(entry, loaded);
    editor_.setDocumentText(loaded.text.text, std::move(loaded.gbk));
    loadedText_ = std::move(loaded.text.text);
    useLineEnd(entry.lineEnd);
    entry.path = fileExists(resolved) ? resolved : path;
    entry.saved = true;
    // A file name that could not be read still names the document, as given.
    setCaption(q(entry.path));
    tabs_.setTabText(set_.current(), fileTitle(entry.path));
    showFileInfo(set_.current());
    emit stateChanged();
    if (fileExists(resolved)) emit fileRead(q(resolved));
}

void DocumentController::useLineEnd(LineEnd end) {
    editor_.setEolMode(end == LineEnd::Lf   ? QsciScintilla::EolUnix
                       : end == LineEnd::Cr ? QsciScintilla::EolMac
                                            : QsciScintilla::EolWindows);
}

std::string DocumentController::saveFolder() const { return settings_.dialogFolder(); }

void DocumentController::rememberFolder(const std::string& path) {
    const std::string folder = folderPart(path);
    if (!folder.empty()) settings_.setDialogFolder(folder);
}

bool DocumentController::writeDocument(int i, const std::string& path, std::string_view utf8,
                                       bool& cancelled) {
    cancelled = false;
    DocumentEntry& entry = set_.at(i);
    if (path == entry.path && changedOnDisk(entry.disk, path) &&
        askYesNo(QStringLiteral("文件“") + q(path) +
                 QStringLiteral("”在读入后已被其他程序修改。\r\n是否仍然用此文档覆盖它?")) !=
            QMessageBox::Yes) {
        cancelled = true;
        return false;
    }
    FileEncoding target;  // GBK unless the user keeps the document's own encoding
    if (entry.encoding.encoding != TextEncoding::Gbk) {
        if (!entry.encodingAsked) {
            switch (askYesNoCancel(q(keepEncodingQuestion(encodingName(entry.encoding))))) {
            case QMessageBox::Yes:
                entry.keepEncoding = false;
                break;
            case QMessageBox::No:
                entry.keepEncoding = true;
                break;
            default:
                cancelled = true;
                return false;
            }
            entry.encodingAsked = true;
        }
        if (entry.keepEncoding) target = entry.encoding;
    }
    size_t replaced = 0;
    const std::string bytes = encodeFileText(utf8, target, &replaced);
    if (replaced > 0 &&
        askYesNo(q(unencodableQuestion(findUnencodable(utf8, target), target))) != QMessageBox::Yes) {
        cancelled = true;
        return false;
    }
    std::string error;
    if (!writeFileAtomic(path, bytes, &error)) {
        info(QStringLiteral("保存文件失败,文件未被修改:\r\n") +
             q(error.empty() ? path : chineseFileError(error)));
        return false;
    }
    entry.encoding = target;
    entry.disk = stampFile(path, bytes);
    // The document now holds what the file holds, so the next save has nothing to ask about.
    if (replaced > 0) takeWrittenText(i, decodeFileBytesAs(bytes, target.encoding).text);
    emit fileSaved(q(path));
    return true;
}

void DocumentController::takeWrittenText(int i, const std::string& utf8) {
    if (i != set_.current()) {
        set_.at(i).text = utf8;
        return;
    }
    // Only the changed middle is replaced: the caret, the view and the undo history stay.
    const std::string_view now = editor_.textView();
    size_t head = 0;
    while (head < now.size() && head < utf8.size() && now[head] == utf8[head]) ++head;
    size_t tail = 0;
    while (tail < now.size() - head && tail < utf8.size() - head &&
           now[now.size() - 1 - tail] == utf8[utf8.size() - 1 - tail])
        ++tail;
    if (head == now.size() && head == utf8.size()) return;
    const std::string middle = utf8.substr(head, utf8.size() - head - tail);
    editor_.send(QsciScintillaBase::SCI_SETTARGETRANGE, head, static_cast<intptr_t>(now.size() - tail));
    editor_.send(QsciScintillaBase::SCI_REPLACETARGET, middle.size(),
                 reinterpret_cast<intptr_t>(middle.data()));
}

bool DocumentController::saveDocument(int i) {
    if (!set_.valid(i)) return false;
    if (set_.at(i).saved) return true;
    std::string target = set_.at(i).path;
    if (target.empty()) {
        setDialogStartFolder(saveFolder());
        std::string chosen;
        if (!pickSavePath(chosen)) return false;
        target = withTxtSuffix(chosen);
    }
    const bool isCurrent = i == set_.current();
    bool cancelled = false;
    if (!writeDocument(i, target, isCurrent ? editor_.textView() : std::string_view(set_.at(i).text),
                       cancelled))
        return false;
    DocumentEntry& entry = set_.at(i);
    entry.path = target;
    entry.saved = true;
    rememberFolder(target);
    showFileInfo(i);
    showTitles();
    emit documentStateChanged();
    return true;
}

bool DocumentController::save() { return saveDocument(set_.current()); }

void DocumentController::saveAs() {
    setDialogStartFolder(saveFolder());
    std::string chosen;
    if (!pickSavePath(chosen)) return;
    bool cancelled = false;
    if (!writeDocument(set_.current(), chosen, editor_.textView(), cancelled)) return;
    DocumentEntry& entry = set_.currentEntry();
    entry.saved = true;
    entry.path = chosen;
    rememberFolder(chosen);
    showFileInfo(set_.current());
    showTitles();
    emit documentStateChanged();
}

void DocumentController::closeDocument(int i) {
    if (!set_.mayClose(i)) return;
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
    const int closedId = set_.at(i).id;
    const bool was = selecting_;
    selecting_ = true;
    tabs_.removeTab(i);
    set_.remove(i);
    set_.setCurrent(i - 1);
    if (browser_.isVisible()) browser_.hide();
    tabs_.setCurrentIndex(i - 1);
    selecting_ = was;
    showDocument(i - 1);
    showTitles();
    emit documentClosed(closedId);
    emit currentChanged(i - 1);
    emit documentStateChanged();
}

void DocumentController::closeSelected() {
    const int selected = tabs_.currentIndex();
    if (selected == 1) closeFirst();
    else if (selected > 1) closeDocument(selected);
}

void DocumentController::closeFirst() {
    if (set_.runActive()) {
        info(QStringLiteral("正在转换脚本,请等转换结束后再关闭文档。"));
        return;
    }
    if (!set_.at(1).saved) {
        switch (askYesNoCancel(kModifiedPrompt)) {
        case QMessageBox::Yes:
            if (!saveDocument(1)) return;
            break;
        case QMessageBox::No:
            break;
        default:
            return;
        }
    }
    if (set_.current() != 1) storeCurrent();
    const int closedId = set_.at(1).id;
    set_.reset(1);
    if (browser_.isVisible()) browser_.hide();
    selectTab(1);
    set_.setCurrent(1);
    showDocument(1);
    editor_.emptyUndoBuffer();
    showFileInfo(1);
    showTitles();
    emit documentClosed(closedId);
    emit currentChanged(1);
    emit documentStateChanged();
}

void DocumentController::setRunActive(bool active) {
    if (active) {
        set_.beginRun();
        return;
    }
    for (const std::string& path : set_.endRun()) addFromPath(path);
}

void DocumentController::showCurrentTab() { tabs_.setCurrentIndex(set_.current()); }

void DocumentController::addRecovered(const RecoveryCopy& copy) {
    const std::string& path = copy.path;
    DocumentEntry entry;
    entry.path = path;
    entry.text = copy.text;
    entry.saved = false;
    entry.view = ViewState{copy.caret, copy.caret, 0};
    // What the document had read its file as: a save asks what any save of it would ask (the
    // file changed since, the encoding to keep) and writes the same line ends.
    encodingFromName(copy.encoding, entry.encoding);
    entry.lineEnd = copy.lineEnd;
    entry.disk = copy.disk;
    set_.append(std::move(entry));
    const QString title = path.empty() ? kNewTitle : fileTitle(path);
    setCaption(path.empty() ? kNewTitle + QStringLiteral(".txt") : q(path));
    tabs_.addTab(title);
    tabs_.setCurrentIndex(tabs_.count() - 1);
    // The copy now belongs to this editor: it is written again into this editor's own folder.
    emit documentStateChanged();
}

bool DocumentController::readNamedFile(const std::string& resolved, std::string& bytes) {
    // A missing file is a new one; a folder, FIFO or device is refused without waiting on it.
    std::string error;
    if (!fileExists(resolved) && !isDirectory(resolved)) return true;
    if (readScriptFile(resolved, bytes, &error)) return true;
    info(QStringLiteral("无法读取文件:\r\n") + q(chineseFileError(error)));
    return false;
}

void DocumentController::addFromPath(const std::string& path) {
    // A file handed over during a conversion run opens once the run has written its result.
    if (set_.deferOpen(path)) return;
    if (const int open = documentOfFile(path)) {
        showOpenDocument(open);
        return;
    }
    const std::string resolved = resolvePath(path);
    std::string bytes;
    if (!readNamedFile(resolved, bytes)) return;
    DocumentEntry entry;
    entry.path = fileExists(resolved) ? resolved : path;
    LoadedFile loaded;
    loaded.text = decodeFileBytes(bytes);
    loaded.disk = stampFile(resolved, bytes);
    takeLoaded(entry, loaded);
    entry.text = std::move(loaded.text.text);
    entry.saved = true;
    const std::string shown = entry.path;
    const int added = set_.append(std::move(entry));
    setCaption(q(shown));
    tabs_.addTab(fileTitle(shown));
    showFileInfo(added);
    tabs_.setCurrentIndex(tabs_.count() - 1);
    if (fileExists(resolved)) emit fileRead(q(resolved));
}

}  // namespace ms
