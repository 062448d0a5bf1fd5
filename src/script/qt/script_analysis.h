#pragma once
// ScriptAnalysis: the script model and the problems of the document in the editor, kept in step
// with every change of its text. A load (or a change while no model is ready) builds the model
// and all its problems on a worker thread; an edit re-parses and re-checks only the segments it
// touched, and when it changes the standing of a label, the other segments are checked again a
// slice at a time while the event loop runs, so no keystroke costs more than its segments.
// Changes made while a build runs are kept and applied to its model when it arrives, so typing
// never makes a build start over.
// Problems are kept per segment with lines counted from the segment's first line. model() is
// null while a build runs; segmentProblems of a segment out of range is empty.
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "script/script_diagnostics.h"

namespace ms {

class EditorControl;
class CommandCatalog;
class TreeIndex;
struct CheckPolicy;
enum class ListKind;

class ScriptAnalysis : public QObject {
    Q_OBJECT
public:
    // table supplies the command words; it is read again at every build (a new engine).
    ScriptAnalysis(EditorControl* editor, const CommandTable* table, QObject* parent = nullptr);
    ~ScriptAnalysis() override;

    const ScriptModel* model() const { return model_.get(); }
    // True while a build or a slice pass has problems still to find.
    bool busy() const { return building_ || passCursor_ >= 0; }

    const std::vector<Diagnostic>& segmentProblems(int segment) const;
    // Every problem with editor lines, sorted by line and column.
    std::vector<Diagnostic> problems() const;
    // The first `limit` problems in document order; *total gets how many there are in all.
    std::vector<Diagnostic> problems(size_t limit, size_t* total) const;
    // The problems covering a character column of a line.
    std::vector<Diagnostic> problemsAt(int line, int column) const;

    // What the model knows of an editor line (its kind and section); null without a model or
    // out of range.
    const ScriptLineInfo* lineInfo(int line) const;

    // The document's file (UTF-8 path, may be empty): the global scripts report no unused label.
    void setPath(const std::string& path);
    // The server tree the document's file belongs to (null: none). While the file is one of its
    // scripts, labels of the files it calls and is called from count, and calls to files that do
    // not exist are reported; otherwise the file is checked on its own. A list (Merchant.txt,
    // Npcs.txt, MapQuest.txt) is no script: it gets the list checks of the tree it belongs to, and
    // none while no tree holds it.
    void setTree(std::shared_ptr<const TreeIndex> tree);
    // The file of the tree, called by this one or calling it, that defines a label key; empty
    // when none does (or the document is not one of the tree's scripts).
    std::string definingFile(std::string_view key) const;
    // Builds everything again from the editor's text (after the command table changed).
    void rebuild();
    // The tree's check settings (null: the defaults): codes switched off, levels, extra command
    // words, paths left out. A change builds everything again.
    void setPolicy(std::shared_ptr<const CheckPolicy> policy);
    // The words the checks accept: those of the tree's engine profile (null: the table's). The
    // popup, help and conversion keep the table. A change builds everything again.
    void setCommands(std::shared_ptr<const CommandCatalog> words);
    // Checks against what lies outside the script language (the data of the server the file
    // belongs to), handed in by a layer that knows it; null: none. A change checks every segment.
    struct OutsideChecks {
        // The problems of lines [first, end) of model; first is a segment's first line.
        std::function<std::vector<Diagnostic>(const ScriptModel& model, int first, int end)> lines;
        // The problems the outside has with the file at pathUtf8 itself (a list's rows), by line.
        std::function<std::vector<Diagnostic>(const std::string& pathUtf8)> file;
    };
    void setOutsideChecks(std::shared_ptr<const OutsideChecks> checks);

signals:
    // A build finished: every segment has its problems (and the labels may all be new).
    void modelReset();
    // An edit re-parsed segments [first, first + count) (raised before their problems are found).
    void segmentsEdited(int first, int count);
    // The problems of segments [first, first + count) were found again (not raised for a build).
    void segmentsChecked(int first, int count);
    // Some problem changed; raised once the typing pauses.
    void problemsChanged();
    // Labels were added, removed, renamed or moved; raised once the typing pauses.
    void labelsChanged();

private:
    struct Built;
    void onModified(int position, int type, const char* text, int length, int linesAdded);
    void requestBuild();
    void startBuild();
    void finishBuild(std::shared_ptr<Built> built, unsigned generation);
    bool globalScript() const;
    std::vector<Diagnostic> listProblems(int first, int count) const;
    std::vector<Diagnostic> nameProblems(int first, int count) const;
    void findFileProblems();
    const LabelScope& scope() const;
    void checkEverySegment();
    void checkSegments(int first, int count);
    // An edit replaced oldCount segments from first with newCount: the problem slots follow.
    void resizeSlots(int first, int oldCount, int newCount);
    void runSlice();
    // Starts (or widens) the slice pass: over every segment (keys null), or over the segments
    // that define or name one of keys.
    void startPass(const std::vector<GbkText>* keys);
    bool passWants(const ScriptSegment& segment) const;
    long long modelLineStart(int line) const;

    EditorControl* editor_;
    const CommandTable* table_;
    std::shared_ptr<const CommandCatalog> catalog_;  // the one the model was checked with
    std::shared_ptr<const CommandCatalog> words_;    // the profile's words, null: the table's
    std::unique_ptr<ScriptModel> model_;
    std::vector<std::vector<Diagnostic>> problems_;  // per segment
    std::string path_;
    std::unique_ptr<LabelScope> fileScope_;  // the file on its own
    std::shared_ptr<const TreeIndex> tree_;
    std::shared_ptr<const CheckPolicy> policy_;
    std::shared_ptr<const OutsideChecks> outside_;
    // The problems the outside checks give this file itself (a MonGen.txt row on a missing map, a
    // broken MapInfo.txt connection), found in the file as last read with the data.
    std::vector<Diagnostic> fileProblems_;
    std::unique_ptr<LabelScope> treeScope_;  // the file within tree_, when it is one of its scripts
    std::string treePath_;                   // the path treeScope_ was made for
    std::optional<ListKind> list_;           // the document is a list, by its file name
    int listIndex_ = -1;                     // the list within tree_, -1 when the tree lacks it

    // A change made while the worker reads: where it starts (a line and the GBK bytes before it
    // on that line) and what it inserted or removed.
    struct LateEdit {
        int line = 0;
        size_t prefix = 0;
        bool insertion = false;
        GbkText bytes;
    };
    std::vector<LateEdit> late_;

    std::thread worker_;
    bool building_ = false;
    bool buildAgain_ = false;
    unsigned generation_ = 0;
    int passCursor_ = -1;            // next segment of the slice pass, -1 when none runs
    bool passAll_ = false;           // the pass checks every segment
    std::vector<GbkText> passKeys_;  // else only those naming these labels
    QTimer buildTimer_, problemsTimer_, labelsTimer_, sliceTimer_;
};

}  // namespace ms
