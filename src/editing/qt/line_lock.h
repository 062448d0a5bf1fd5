#pragma once
// LineLock: the one owner of the locked line, the line after which the preview reads its dialog
// (shown by sci::kLockedLineMarker in the editor). lock() moves the value and the
// marker together and then announces the line; whoever shows the dialog listens to locked().
// A line outside the document is stored as given and marks nothing.
#include <QObject>

namespace ms {

class EditorControl;

class LineLock : public QObject {
    Q_OBJECT
public:
    explicit LineLock(EditorControl& editor);  // parented to the editor

    void lock(int line);
    int line() const;

signals:
    void locked(int line);

private:
    EditorControl& editor_;
    int line_ = 0;  // 0-based
};

}  // namespace ms
