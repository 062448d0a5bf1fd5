/*
 * Drives the browser page: a folder tree backed by a file system model picks a folder, whose
 * listing fills the file list, while buttons, the root box and the search box act on the same
 * state. folder_ is the current folder's path and listing_ its entries in display order;
 * showListing sorts listing_ in place and rebuilds the rows from it, so a row number indexes
 * listing_ for opening and searching. setCurrentFolder moves the tree without listing, with
 * settingFolder_ raised so the tree's own change signal does not list again; callers that want
 * rows call listFolder afterwards.
 */
#include "browser/qt/file_browser_controller.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>

#include "browser/file_listing.h"
#include "browser/name_search.h"
#include "browser/qt/browser_panel.h"
#include "browser/qt/folder_picker.h"
#include "browser/time_text.h"
#include "common/path_resolve.h"
#include "common/qt/server_root_folder.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/open_and_show.h"

namespace ms {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// The tree shows folders only, yet the model gathers every entry of a folder it lists; for a
// file the usual provider asks the MIME database, whose first use costs a tenth of a second at
// start-up. Files get the plain file icon and type instead; folders and drives are unchanged.
class FolderTreeIcons : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    // Directories and roots keep the base provider's icon; every other entry gets the generic File
    // icon without its type being looked up.
    QIcon icon(const QFileInfo& info) const override {
        return info.isDir() || info.isRoot() ? QAbstractFileIconProvider::icon(info) : icon(File);
    }
    QString type(const QFileInfo& info) const override {
        return info.isDir() || info.isRoot() ? QAbstractFileIconProvider::type(info) : QStringLiteral("File");
    }
};

// Holding the provider in a separate base lets FolderTreeModel name it before QFileSystemModel, so
// it is built first and destroyed last.
struct FolderTreeIconsHolder {
    FolderTreeIcons icons;
};

// The model's worker thread asks the provider until the model is gone: the provider is a base
// named first, so it is destroyed after the model.
class FolderTreeModel : private FolderTreeIconsHolder, public QFileSystemModel {
public:
    // The holder base is constructed before QFileSystemModel, so icons already exists when its
    // address is handed to the model.
    explicit FolderTreeModel(QObject* parent)
        : QFileSystemModel(parent) {
        setIconProvider(&icons);
    }
};

// The found pointer is dereferenced as is; each name asked for here has been created by
// ensureBrowserControls beforehand.
template <class T>
T& must(QWidget& panel, const char* formName) {
    return *panel.findChild<T*>(QString::fromUtf8(formName));
}
}  // namespace

FileBrowserController::FileBrowserController(QWidget& page, DocumentController& documents,
                                             ServerRootFolder& serverRoot, Settings settings)
    : QObject(&page),
      page_(page),
      documents_(documents),
      root_(serverRoot),
      settings_(std::move(settings)),
      sortMode_(settings_.sortMode()) {
    QWidget& panel = page;
    ensureBrowserControls(panel);
    tree_ = &must<QTreeView>(panel, "目录框1");
    list_ = &must<QTreeWidget>(panel, "超级列表框1");
    rootBox_ = &must<QLineEdit>(panel, "编辑框6");
    searchBox_ = &must<QLineEdit>(panel, "编辑框7");

    // The tree shows folders only, by name alone.
    model_ = new FolderTreeModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_->setModel(model_);
    // Only column 0, the name, stays visible.
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    // currentChanged rather than a click, so moving through the tree with the keyboard also lists
    // the new folder.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FileBrowserController::onTreeSelected);

    // The activated item is not passed on; openSelectedFile works from the selected rows instead.
    connect(list_, &QTreeWidget::itemActivated, this, [this] { openSelectedFile(); });
    connect(&documents_, &DocumentController::fileSaved, this, &FileBrowserController::onFileSaved);
    connect(searchBox_, &QLineEdit::textChanged, this, &FileBrowserController::searchAsYouType);
    connect(rootBox_, &QLineEdit::textChanged, this,
            [this](const QString& text) { root_.setPath(text.toStdString()); });

    auto onClick = [&panel, this](const char* formName, auto slot) {
        connect(&must<QPushButton>(panel, formName), &QPushButton::clicked, this, slot);
    };
    onClick("按钮4", [this] { setSortMode(SortByCreated); });
    onClick("按钮5", [this] { setSortMode(SortByModified); });
    onClick("按钮6", [this] { setSortMode(SortBySize); });
    onClick("按钮7", [this] { pickRootFolder(); });
    onClick("按钮8", [this] { findNext(); });
    onClick("按钮9", [this] { openQuickFolder(QuickFolder::Mir200); });
    onClick("按钮10", [this] { openQuickFolder(QuickFolder::Envir); });
    onClick("按钮12", [this] { openQuickFolder(QuickFolder::MarketDef); });
    onClick("按钮13", [this] { openQuickFolder(QuickFolder::MapQuestDef); });
    onClick("按钮14", [this] { openQuickFolder(QuickFolder::QuestDiary); });

    // The box shows the server root; what the user types there is the root from then on.
    if (root_.path().empty()) root_.setPath(settings_.serverRoot());
    const std::string root = root_.path();
    rootBox_->setText(q(root));
    rootBox_->setCursorPosition(0);  // a long path shows from its start, like the drive letter
    // Selects the folder with settingFolder_ raised, so nothing is listed here and the list stays
    // empty until a folder is chosen or listed.
    setCurrentFolder(root);
}

// folder_ is kept even when the model has no index for the resolved path, so listFolder still
// reads that folder; the tree then stays where it was.
void FileBrowserController::setCurrentFolder(const std::string& folder) {
    folder_ = folder;
    const QModelIndex index = model_->index(q(resolvePath(folder)));
    if (!index.isValid()) return;
    // setCurrentIndex emits currentChanged within the call; the flag makes onTreeSelected ignore
    // it.
    settingFolder_ = true;
    // Every ancestor is expanded so the target row is reachable before it becomes current.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    settingFolder_ = false;
}

void FileBrowserController::onTreeSelected() {
    if (settingFolder_) return;
    const QModelIndex index = tree_->currentIndex();
    if (!index.isValid()) return;
    // folder_ takes the model's own path form rather than the one setCurrentFolder was given.
    folder_ = model_->filePath(index).toStdString();
    listFolder();
}

void FileBrowserController::onFileSaved(const QString& path) {
    // Only the listed folder's rows can be out of date; the same file stays selected.
    if (folder_.empty() || !sameFile(folderPart(resolvePath(path.toStdString())), folder_)) return;
    const QTreeWidgetItem* selected = list_->currentItem();
    // The row is found again by its shown name, because a re-read with new sizes or times can move
    // it under the sort mode.
    const QString name = selected ? selected->text(0) : QString();
    const int scrolled = list_->verticalScrollBar()->value();
    listFolder();
    if (!name.isEmpty()) {
        const auto found = list_->findItems(name, Qt::MatchExactly, 0);
        if (!found.isEmpty()) list_->setCurrentItem(found.front());
    }
    // Applied last, so the view ends at the position it had before the re-read.
    list_->verticalScrollBar()->setValue(scrolled);
}

void FileBrowserController::listFolder() {
    // ms:: picks the free function that reads the folder over this member of the same name;
    // listing_ is replaced whole.
    listing_ = ms::listFolder(folder_);
    showListing();
}

void FileBrowserController::showListing() {
    Listing& listing = listing_;
    // Sorting listing_ itself, not a copy, is what keeps row k equal to entry k for
    // openSelectedFile and the searches.
    sortListing(listing, sortMode_);
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(listing.size()));
    for (const FileEntry& e : listing) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, q(displayName(e.name)));
        row->setText(1, q(timeText(e.created)));
        row->setText(2, q(timeText(e.modified)));
        // The size is shown as a bare number with no unit.
        row->setText(3, QString::number(e.size));
        for (int c = 1; c < 4; ++c) row->setTextAlignment(c, Qt::AlignCenter);
        rows.append(row);
    }
    list_->addTopLevelItems(rows);
}

void FileBrowserController::setSortMode(int mode) {
    sortMode_ = mode;
    // The mode is stored before showing, and no folder is read: a sort button only reorders the
    // entries last read.
    settings_.setSortMode(mode);
    showListing();
}

void FileBrowserController::openQuickFolder(QuickFolder which) {
    // The root is taken from root_, so text typed in the root box counts at once; the folder is
    // listed even when the tree cannot show it.
    setCurrentFolder(quickFolderPath(root_.path(), which));
    listFolder();
}

void FileBrowserController::pickRootFolder() {
    // The dialog starts at whatever the root box shows; an empty result means cancel and changes
    // nothing.
    const QString chosen = pickFolder(page_.window(), QStringLiteral("选择初始目录"), rootBox_->text());
    if (chosen.isEmpty()) return;
    // The current folder and the setting get native separators, while the box shows the dialog's
    // form; setText fires textChanged, which passes that form to root_. The new folder is selected
    // in the tree but not listed.
    const std::string path = QDir::toNativeSeparators(chosen).toStdString();
    setCurrentFolder(path);
    rootBox_->setText(chosen);
    rootBox_->setCursorPosition(0);
    settings_.setServerRoot(path);
}

void FileBrowserController::openSelectedFile() {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    // The lowest selected row wins; single selection normally leaves just one.
    int row = selected.front().row();
    for (const QModelIndex& index : selected) row = std::min(row, index.row());
    const Listing& listing = listing_;
    if (row < 0 || static_cast<size_t>(row) >= listing.size()) return;
    // The row indexes listing_ directly because showListing keeps row k as entry k.
    openIntoAndShow(documents_, joinPath(folder_, listing[static_cast<size_t>(row)].name));
}

void FileBrowserController::selectRow(int row) {
    if (row < 0) return;
    // topLevelItem gives null past the last row, and that case is ignored.
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
}

void FileBrowserController::searchAsYouType(const QString& text) {
    if (text.isEmpty()) return;
    // Each keystroke searches again from row 0, so the first match in display order is selected;
    // with no match the selection stays.
    selectRow(findNameFrom(listing_, text.toStdString(), 0));
}

void FileBrowserController::findNext() {
    const QString text = searchBox_->text();
    if (text.isEmpty()) return;
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    int first = -1;
    // With nothing selected first stays -1 and the search starts at row 0; with row 3 selected it
    // starts at 4, and no match after it leaves row 3 selected because the search does not wrap.
    for (const QModelIndex& index : selected) first = first < 0 ? index.row() : std::min(first, index.row());
    selectRow(findNextName(listing_, text.toStdString(), first));
}

}  // namespace ms
