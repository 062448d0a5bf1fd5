#pragma once
// ReferencesController: Shift+F12 on a label (its definition or any reference) lists on the
// "引用" page of the bottom panel every place naming it: in the document first, then in the
// files of the server tree that call the document or share its labels through calls. A click on
// a row goes there, opening the file when it is another one. The tree is read off the GUI
// thread; its rows follow when it is ready.
#include <QObject>

#include <string>

class QListWidget;

namespace ms {

class DocumentController;
class EditorControl;
class ScriptAnalysis;
class ServerTree;
class TabPanel;

class ReferencesController : public QObject {
    Q_OBJECT
public:
    ReferencesController(ScriptAnalysis& analysis, EditorControl* editor, DocumentController* documents,
                         ServerTree& tree, TabPanel* bottomPanel, QObject* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Lists the places of the label at a position; false when there is no label there.
    bool showReferences(long position);
    // Lists places another feature found (a variable's uses) instead, and brings the page forward.
    void showPlaces(const QString& file, const QString& path, int line, int column, const QString& text,
                    bool first);

private:
    void addRow(const QString& file, const QString& path, int line, int column, const QString& text);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
    DocumentController* documents_;
    ServerTree& tree_;
    TabPanel* panel_;
    QListWidget* list_ = nullptr;
    QWidget* page_ = nullptr;
    unsigned request_ = 0;
};

}  // namespace ms
