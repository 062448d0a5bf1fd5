#pragma once
// SegmentFolding: every segment of the script (a "[@label]" line and the lines up to the next
// label) folds under its label line, with a fold margin (margin 2) to click. Fold levels follow
// the model: only the segments an edit re-parsed get new levels, so a keystroke costs its
// segment's lines.
#include <QObject>

namespace ms {

class EditorControl;
class ScriptAnalysis;

class SegmentFolding : public QObject {
    Q_OBJECT
public:
    static constexpr int kFoldMargin = 2;

    SegmentFolding(ScriptAnalysis& analysis, EditorControl* editor, QObject* parent = nullptr);

private:
    void setLevels(int firstSegment, int count);

    ScriptAnalysis& analysis_;
    EditorControl* editor_;
};

}  // namespace ms
