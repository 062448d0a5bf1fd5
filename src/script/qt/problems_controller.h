#pragma once
// ProblemsController: shows the current document's problems: a squiggle under each (red for an
// error, orange for a warning, grey dots for a note), the message when the mouse rests on one
// (else, on a command word, the command's help), the "问题" page of the bottom panel listing
// them (a click goes to the problem) and F8 / Shift+F8 to the next and previous one, round the
// ends. The page lists at most kShownProblems rows and says how many more there are.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <vector>

class QListWidget;

namespace ms {

class CommandTable;
class EditorControl;
class ScriptAnalysis;
class TabPanel;

class ProblemsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kShownProblems = 2000;

    ProblemsController(ScriptAnalysis& analysis, EditorControl* editor, TabPanel* bottomPanel,
                       const CommandTable* table, QObject* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Moves the caret to the next (step 1) or previous (step -1) problem; false when none.
    bool step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markSegments(int first, int count);
    void markUnpainted(int first, int count);
    void paintVisible();
    void fillList();
    void showCount(size_t total);
    void goTo(int line, int column);
    void showHover(int position, int x, int y);
    long positionOf(int line, int column) const;

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
    TabPanel* panel_;
    const CommandTable* table_;
    QListWidget* list_ = nullptr;
    bool listStale_ = false;  // problems changed while the list was hidden
    int page_ = -1;
    // Per segment of the model: 1 while its squiggles are not drawn as its problems now are.
    std::vector<uint8_t> unpainted_;
};

}  // namespace ms
