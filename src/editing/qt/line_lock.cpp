/*
 * Keeps the locked line number, its single editor marker and the locked() signal in step.
 */
#include "editing/qt/line_lock.h"

#include "editing/editor_numbers.h"
#include "editing/qt/editor_control.h"

namespace ms {

LineLock::LineLock(EditorControl& editor)
    : QObject(&editor),
      editor_(editor) {}

int LineLock::line() const { return line_; }

void LineLock::lock(int line) {
    line_ = line;
    // Clearing every marker first leaves exactly one marked line, whatever line was locked before.
    editor_.markerDeleteAll(sci::kLockedLineMarker);
    editor_.markerAdd(line, sci::kLockedLineMarker);
    emit locked(line);
}

}  // namespace ms
