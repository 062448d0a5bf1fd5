#pragma once
// SegmentListSync: keeps the segment list (列表框1) and the SegmentIndex it mirrors equal to the
// labels of the document's script model, every label in document order with its line, once the
// typing pauses (and at once after a load). The row the user had chosen stays chosen while its
// label is still there; nothing is navigated by the refill. Without a model nothing changes.
#include <QObject>

class QListWidget;

namespace ms {

class ScriptAnalysis;
class SegmentIndex;

class SegmentListSync : public QObject {
    Q_OBJECT
public:
    SegmentListSync(ScriptAnalysis& analysis, QListWidget* list, SegmentIndex& index,
                    QObject* parent = nullptr);

    void sync();

private:
    ScriptAnalysis& analysis_;
    QListWidget* list_;
    SegmentIndex& index_;
};

}  // namespace ms
