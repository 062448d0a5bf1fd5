#pragma once
// readDialogAfter: the dialog the preview shows for the locked line: the editor text after that
// line (its own line end stepped over, whichever kind it is) up to the next label or section
// marker, as GbkText. A line at or past the end, or a negative one on an empty editor, gives
// empty text. It reads the editor a piece at a time, not the whole rest of a long script.
#include "common/gbk_text.h"

namespace ms {

class EditorControl;

GbkText readDialogAfter(const EditorControl& editor, int lockedLine);

}  // namespace ms
