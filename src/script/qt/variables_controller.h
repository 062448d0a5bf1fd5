#pragma once
// VariablesController: the "变量" page of the bottom panel, listing every variable of the server
// tree with its kind, the places writing and reading it (a click on a place goes there) and the
// free numbers of each slot letter, filtered by name and kind. F12 on a variable goes to its
// declaration, else its first write; Shift+F12 lists its uses on the "引用" page. The document in
// the editor counts with its live text: an edit scans again only the segments it touched, and
// the page follows once the typing pauses. The rest of the tree is taken as the server tree last
// read it (at a load, a save, a switch of document).
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/variable_index.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ms {

class DocumentController;
class EditorControl;
class ScriptAnalysis;
class ServerTree;
class TreeIndex;

class VariablesController : public QObject {
    Q_OBJECT
public:
    VariablesController(ScriptAnalysis& analysis, EditorControl* editor, DocumentController* documents,
                        ServerTree& tree, QTabWidget* bottomPanel, QObject* parent = nullptr);

    // A place to list for Shift+F12: the file as shown, its path, an editor line and character
    // column, and the line's text.
    struct Place {
        QString file, path;
        int line = 0, column = 0;
        QString text;
    };
    using ShowPlaces = std::function<void(const std::vector<Place>&)>;
    void setPlacesView(ShowPlaces show) { showPlaces_ = std::move(show); }

    QTreeWidget* list() const { return list_; }
    // The variable index of the tree with the document's live text, brought up to date.
    const VariableIndex& index();
    bool goToVariable(long position);
    bool showUses(long position);
    // Fills the page again now instead of when the typing pauses.
    void refresh();

private:
    void edited(int first, int count);
    void rescanAll();
    void askTree();
    void treeReady(std::shared_ptr<const TreeIndex> tree);
    void update();
    void fill();
    const VariableMention* mentionAt(long position);
    std::string documentPath() const;
    bool jump(const VariableSite& site);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
    DocumentController* documents_;
    ServerTree& tree_;
    QWidget* page_ = nullptr;
    QTabWidget* panel_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QComboBox* kind_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* free_ = nullptr;
    ShowPlaces showPlaces_;

    // The document's uses per segment, lines counted from the segment's first line.
    std::vector<std::vector<VariableMention>> segments_;
    std::shared_ptr<const TreeIndex> treeIndex_;
    VariableIndex index_;
    int live_ = 0;  // the document's script number in index_
    bool dirty_ = true;
    unsigned request_ = 0;
    QTimer timer_;
};

}  // namespace ms
