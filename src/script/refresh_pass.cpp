/*
 * Records each label line of the window in the SegmentIndex, keeping only the updates that changed
 * something, then works out the command-word and dialog-block colour runs for the same lines.
 */
#include "script/refresh_pass.h"

#include "script/line_classifier.h"

namespace ms {

RefreshPlan planRefresh(const std::vector<WindowLine>& lines, int firstWindowLine,
                        const CommandWordSet& words, SegmentIndex& index) {
    RefreshPlan plan;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string_view t = lines[k].trimmed();
        if (classifyLine(t).kind != LineClass::Label) continue;
        LabelUpdate u = index.recordLabel(GbkText(t), firstWindowLine + static_cast<int>(k));
        if (u.changedAnything()) plan.labelUpdates.push_back(u);
    }
    plan.commandWords = commandWordRuns(lines, firstWindowLine, words);
    plan.dialogBlocks = dialogBlockRuns(lines, firstWindowLine);
    return plan;
}

}  // namespace ms
