#pragma once
// DocumentController: the document operations of the main window over DocumentSet, the tab strip
// (选择夹3, tab i shows document i, tab 0 the file browser) and the one editor, which holds the
// current document's live text. Every edit of the editor text marks the current document
// modified; the program's own loads do not. Every open reads the file through decodeFileBytes and
// the document remembers what it was read as. Saves write GBK atomically (or, if the user chose,
// the encoding the document was read as), never over a file another program changed without
// asking, and report failures. While a conversion run holds the current document the set's
// rules keep it shown and open, and files handed over meanwhile open when the run ends.
#include <QObject>
#include <QString>

#include <string>

#include "common/file_text.h"
#include "common/settings.h"
#include "documents/document_set.h"

class QWidget;

namespace ms {

class DocumentTabBar;
class EditorControl;
struct RecoveryCopy;

class DocumentController : public QObject {
    Q_OBJECT
public:
    // window shows the current document's path as its caption and owns this controller; settings
    // keeps the folder of the last file opened or saved ("csml").
    DocumentController(QWidget& window, EditorControl& editor, DocumentTabBar& tabs, QWidget& browserPage,
                       Settings settings);

    void newDocument();
    // Asks about a modified current document first, then loads path into it. A missing file
    // only shows "文件:<path>,不存在!" and changes nothing.
    void openInto(const std::string& path);
    // Toolbar "打开": asks about a modified document, then the open dialog (starting with the
    // document's path); a cancelled dialog leaves the document exactly as it was.
    void openIntoWithDialog();
    bool save();  // false when cancelled or when the write failed
    void saveAs();
    bool saveDocument(int i);
    void switchTo(int tab);
    void closeDocument(int i);
    // Toolbar "关闭" (Ctrl+W) on the selected document tab. Document 1 cannot leave the set: closing
    // it closes its file and leaves it an empty new document.
    void closeSelected();
    // A conversion run starts or ends on the current document; its end opens the files handed
    // over during it.
    void setRunActive(bool active);
    // Selects the current document's tab, leaving the browser page.
    void showCurrentTab();
    // Opens a file in a new tab; a file already open (however its path is spelled) has its tab
    // selected instead, read again when it has no changes and another program changed the file.
    void addFromPath(const std::string& path);
    // The document holding the file path names, by the file's identity; 0 when none does.
    int documentOfFile(const std::string& path) const;
    // When another document than the current one holds path's file, selects it and answers true.
    bool showIfOpenElsewhere(const std::string& path);
    // A recovered copy in a new tab: modified, with what the document knew of its file (path,
    // encoding, line end, the file as last read or written), so it saves as any document does.
    void addRecovered(const RecoveryCopy& copy);
    void markModified();

    int current() const { return set_.current(); }
    int count() const { return set_.count(); }
    bool isModified(int i) const { return set_.valid(i) && !set_.at(i).saved; }
    std::string path(int i) const { return set_.at(i).path; }
    const DocumentSet& documents() const { return set_; }

    // "文件已被修改是否保存!" for the current document: Yes saves; false when the operation
    // that asked must stop (Cancel, or Yes and the save did not happen).
    bool confirmSaveIfModified();
    // Loads a file into the current document without asking (the caller asked already). With
    // remember false (a file chosen from the history list) neither "csml" nor the history
    // changes: fileOpened is not emitted. False when the file does not exist or cannot be read.
    bool loadFileIntoCurrent(const std::string& path, bool remember = true);
    // Reads the current document's file again as the given encoding, for when the guess was
    // wrong; asks before dropping changes. False when nothing was read.
    bool reopenCurrentAs(TextEncoding encoding);
    FileEncoding encoding(int i) const { return set_.at(i).encoding; }
    // Start-up: document 1 takes the file named on the command line (a missing one as a new
    // file); a folder, FIFO, device or unreadable file is refused with a message.
    void loadStartupFile(const std::string& path);

    void setCaption(const QString& caption);

    // The memory of the text the last load put into the editor (its bytes are there now, this
    // copy is not needed), handed over once; the next load drops what nobody took. Its pages
    // are in memory already: a block of that size made of it costs no page faults.
    std::string takeLoadedTextMemory() { return std::move(loadedText_); }

signals:
    void currentChanged(int document);
    // The current document's path, modified state, line end or number changed.
    void stateChanged();
    // Document with this id (DocumentEntry::id) was closed.
    void documentClosed(int id);
    // A file was loaded into the current document by an open (history entries follow this).
    void fileOpened(const QString& path);
    // A document was saved, closed or replaced by a load: its unsaved state may have ended.
    void documentStateChanged();
    // A document was written to the file at path.
    void fileSaved(const QString& path);
    // A file was read into a document by any way of opening it (the history lists these).
    void fileRead(const QString& path);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void storeCurrent();
    // Tab texts from the documents' paths ("新建文档" without one) and the caption from the
    // current document's path; then stateChanged.
    void showTitles();
    void useLineEnd(LineEnd end);
    void showDocument(int i);
    void selectTab(int index);
    bool writeDocument(int i, const std::string& path, std::string_view utf8, bool& cancelled);
    // The bytes of a named file, empty for a missing one; false (told) when it cannot be read.
    bool readNamedFile(const std::string& resolved, std::string& bytes);
    void showFileInfo(int i);
    // After a save that replaced characters GBK cannot hold, document i shows what was written.
    void takeWrittenText(int i, const std::string& utf8);
    void closeFirst();
    // Selects document i, which holds a file being opened again.
    void showOpenDocument(int i);
    void rememberFolder(const std::string& path);
    std::string saveFolder() const;

    QWidget& window_;
    EditorControl& editor_;
    DocumentTabBar& tabs_;
    QWidget& browser_;
    Settings settings_;
    DocumentSet set_;
    bool selecting_ = false;  // the program changes the tab selection itself
    std::string loadedText_;  // see takeLoadedTextMemory
};

}  // namespace ms
