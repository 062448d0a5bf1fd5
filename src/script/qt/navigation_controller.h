#pragma once
// NavigationController: go to definition (F12, or Ctrl+click) on a label reference of the
// editor's document, or on a #CALL line, which opens the called file under the server root
// (switching to its tab when it is open) at the called label; Alt+Left and Alt+Right walk back
// and forward through the places left by those jumps. A place whose document was closed is
// skipped. A reference to a label the file does not define goes to the file of the server tree
// that does (one this file calls or is called from); when none does, a note shows at the caret
// and nothing moves.
#include <QObject>

#include <string>
#include <vector>

namespace ms {

class DocumentController;
class EditorControl;
class ScriptAnalysis;

class NavigationController : public QObject {
    Q_OBJECT
public:
    // serverRoot: the folder holding Mir200 (read at each jump).
    NavigationController(ScriptAnalysis& analysis, EditorControl* editor, DocumentController* documents,
                         const std::string& serverRoot, QObject* parent = nullptr);

    // Goes to what the text at a position names; false when it names nothing that was found.
    bool goToDefinition(long position);
    bool back();
    bool forward();

private:
    struct Place {
        long document = 0;  // DocumentEntry id
        long position = 0;
    };
    Place here() const;
    bool show(const Place& place);
    void jumped(const Place& from);
    bool openFile(const std::string& path);
    bool goToListEntry(int line);
    void note(const QString& text);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
    DocumentController* documents_;
    const std::string& serverRoot_;
    std::vector<Place> history_;  // places left behind; [index_, end) are the ones to go forward to
    size_t index_ = 0;
};

}  // namespace ms
