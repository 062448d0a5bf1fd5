#pragma once
// Long runs of one style cut into pieces that alternate the style with its twin, a style the
// editor draws the same way. Scintilla measures a run of one style in time that grows with the
// square of its length (Qt finds each character's place from the run's start), and keeps the
// measurements of runs shorter than 30 bytes only: a key typed into a long dialog line measured
// the whole run, twice. Pieces are kStylePieceBytes long or a character more, start at character
// starts, and restart at every line end; line-end bytes keep their style. Styles from 32 up
// (Scintilla's own) and bytes past the end of the text are left alone.
#include <cstddef>
#include <string_view>
#include <vector>

#include "editing/editor_numbers.h"

namespace ms {

constexpr size_t kStylePieceBytes = 24;

constexpr int twinStyle(int style) { return style + sci::kTwinStyleOffset; }

// styles[i] is the wanted style of utf8[i]; the runs of it are cut in place.
void cutLongRuns(std::string_view utf8, std::vector<char>& styles);

}  // namespace ms
