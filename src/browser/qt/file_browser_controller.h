#pragma once
// FileBrowserController: the page "常用位置". The folder tree (目录框1) chooses a folder; its
// "*.txt" files fill the file list (超级列表框1) from its listing, sorted by the sort mode
// ("dqbj"); row k always shows listing entry k. Around it: the server root box (编辑框6) with
// "初始路径", the five quick folder buttons, opening a listed file, and the name search. A save
// into the listed folder lists it again, so its rows show the new size and times.
// The current folder is kept as a path even when the tree cannot show it (a missing folder
// simply lists nothing).
#include <QObject>
#include <QString>

#include <string>

#include "browser/file_listing.h"
#include "browser/quick_folders.h"
#include "common/settings.h"

class QFileSystemModel;
class QLineEdit;
class QTreeView;
class QTreeWidget;

namespace ms {

class DocumentController;
class ServerRootFolder;

class FileBrowserController : public QObject {
    Q_OBJECT
public:
    // page: the browser page (分组框1), given its controls here; documents open the chosen files.
    // serverRoot: what the root box shows and sets; settings keeps the root picked and the sort mode.
    FileBrowserController(QWidget& page, DocumentController& documents, ServerRootFolder& serverRoot,
                          Settings settings);

    // Reads the current folder again and shows it sorted.
    void listFolder();
    // Sorts the stored listing by the sort mode and refills the file list (no folder read).
    void showListing();
    // A sort button: stores the mode under "dqbj" and shows the listing in that order.
    void setSortMode(int mode);

    std::string currentFolder() const { return folder_; }
    // Makes folder the tree's current folder without listing it.
    void setCurrentFolder(const std::string& folder);

    void openQuickFolder(QuickFolder which);
    void pickRootFolder();    // "初始路径"
    void openSelectedFile();  // double click or Enter on a row
    void searchAsYouType(const QString& text);
    void findNext();  // "查找下一个"

private:
    void onTreeSelected();
    void onFileSaved(const QString& path);
    void selectRow(int row);

    QWidget& page_;
    DocumentController& documents_;
    ServerRootFolder& root_;
    Settings settings_;
    Listing listing_;  // files of the current folder, in display order (row k = entry k)
    int sortMode_;     // "dqbj": 1 created, 2 modified, 3 size
    QTreeView* tree_;
    QTreeWidget* list_;
    QLineEdit* rootBox_;
    QLineEdit* searchBox_;
    QFileSystemModel* model_;
    std::string folder_;
    bool settingFolder_ = false;
};

}  // namespace ms
