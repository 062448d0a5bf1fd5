#include "script/script_highlight.h"

#include <optional>
#include <string_view>

#include "script/line_classifier.h"

namespace ms {

std::vector<LineStyleRun> commandWordRuns(const std::vector<WindowLine>& lines, int firstWindowLine,
                                          const CommandWordSet& words) {
    enum class Section { None, Command, Dialog } state = Section::None;
    std::vector<LineStyleRun> runs;
    for (size_t k = 0; k < lines.size(); ++k) {
        const WindowLine& line = lines[k];
        const std::string_view t = line.trimmed();
        if (t.empty()) continue;
        std::string_view p = t.substr(0, 2);
        const LineClass c = classifyLine(t).kind;
        if (opensDialog(c)) {
            state = Section::Dialog;
            continue;
        }
        if (opensCommands(c)) {
            state = Section::Command;
            continue;
        }
        if (state != Section::Command || c != LineClass::Other) continue;
        // The word ends where the checker's does, at a space or a tab; a trail byte is never
        // either, so the first such byte is a real one.
        std::string_view w = t.substr(0, t.find_first_of(" \t"));
        if (p == "H.") w.remove_prefix(2);
        if (!words.contains(w)) continue;
        int pos = findText(line.gbk, w, 1, true);
        // An empty word (a bare "H.") has no place to colour; the table may hold empty records.
        if (pos < 1) continue;
        size_t gbkEnd = static_cast<size_t>(pos - 1) + w.size() + 1;
        runs.push_back({firstWindowLine + static_cast<int>(k), static_cast<long>(line.utf8Offset(gbkEnd)),
                        sci::kCommandWordStyle});
    }
    return runs;
}

std::vector<BlockStyleRun> dialogBlockRuns(const std::vector<WindowLine>& lines, int firstWindowLine) {
    std::vector<BlockStyleRun> runs;
    std::optional<int> open;  // first line of the open block
    auto close = [&](int lastLine) {
        if (lastLine >= *open) runs.push_back({*open, lastLine, false});
    };
    const int count = static_cast<int>(lines.size());
    for (int k = 1; k <= count; ++k) {
        const std::string_view t = lines[static_cast<size_t>(k - 1)].trimmed();
        const LineClass c = classifyLine(t).kind;
        const int line = firstWindowLine + k - 1;
        if (opensDialog(c)) {
            if (open) close(line - 1);
            open = line + 1;
            continue;
        }
        if (opensCommands(c) && open) {
            close(line - 1);
            open.reset();
        }
        if (k == count && open) runs.push_back({*open, line + 1, true});
    }
    return runs;
}

}  // namespace ms
