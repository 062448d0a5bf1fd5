#pragma once
// SegmentFolding: every segment of the script (a "[@label]" line and the lines up to the next
// label) folds under its label line, with a fold margin (margin 2) to click. A label line sits one
// level below the base level every other line keeps, so only label lines need a level of their
// own: a new model sets its label lines, and an edit re-checks only the lines of the segments it
// re-parsed, so a keystroke costs its segment's lines.
#include <QObject>

namespace ms {

class EditorControl;
class ScriptAnalysis;

class SegmentFolding : public QObject {
    Q_OBJECT
public:
    SegmentFolding(ScriptAnalysis& analysis, EditorControl* editor, QObject* parent = nullptr);

private:
    void setLevels(int firstSegment, int count, bool labelLinesOnly);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
};

}  // namespace ms
