#pragma once
// The dialog the preview shows: the script text after the locked line up to the next segment
// label or section marker. Pure functions over GbkText; any input gives a (possibly empty) text.
#include <string_view>

#include "common/gbk_text.h"

namespace ms {

// Keeps the bytes before the first line that the script's line classifier takes for a label or
// a section marker ("#SAY", "#ACT", "#IF", "#ELSESAY", "#ELSEACT", "#OR" in any letter case),
// from where its text starts. Other lines, "#CALL" among them, stay part of the dialog, and so
// does a marker in the middle of a line, as the engines read it.
GbkText cutDialogText(std::string_view textAfterLock);

// Length of the line end that starts at byte `at` of text (CR LF 2, a lone CR or LF 1, else 0),
// so the dialog starts on the line after the locked one whatever its line ends are.
int lineEndLength(std::string_view text, size_t at);

}  // namespace ms
