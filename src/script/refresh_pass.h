#pragma once
// The refresh pass without the editor: given the window's lines, records the labels on them in
// the SegmentIndex and works out the colours of the window. The caller reads the window from
// the editor, applies the plan and mirrors the index changes in its list.
#include <vector>

#include "script/command_word_set.h"
#include "script/refresh_window.h"
#include "script/script_highlight.h"
#include "script/segment_index.h"

namespace ms {

struct RefreshPlan {
    std::vector<LabelUpdate> labelUpdates;  // only those that changed something, in order
    std::vector<LineStyleRun> commandWords;
    std::vector<BlockStyleRun> dialogBlocks;  // applied after the command words: they win
};

// Window line k (0-based) is editor line firstWindowLine + k.
RefreshPlan planRefresh(const std::vector<WindowLine>& lines, int firstWindowLine,
                        const CommandWordSet& words, SegmentIndex& index);

}  // namespace ms
