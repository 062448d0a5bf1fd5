/*
 * Finds where the other scripts of one script's group name one of its labels. callerPlaces walks
 * the tree's scripts, skips the script itself, scripts of another group and scripts without a
 * model, and collects placesInCaller for each one. placesInCaller scans one model's references
 * segment by segment and shifts their lines to absolute lines.
 */
#include "script/label_references.h"

namespace ms {

std::vector<LabelPlace> placesInCaller(const TreeIndex& tree, const ScriptModel& m, int script,
                                       std::string_view key) {
    std::vector<LabelPlace> out;
    if (key.empty()) return out;
    // A caller that defines key has its own label of that name, so only its #CALLs into script
    // count.
    const bool ownLabel = m.definitionCount(key) > 0;
    for (int s = 0; s < m.segmentCount(); ++s) {
        const ScriptSegment& seg = m.segment(s);
        const int base = m.segmentFirstLine(s);
        for (const LabelRef& ref : seg.refs) {
            if (ref.key != key) continue;
            if (ref.kind == RefKind::Call) {
                // A call index out of range, or a call resolving to another script, names some
                // other file's label.
                if (ref.call < 0 || ref.call >= static_cast<int>(seg.calls().size()) ||
                    tree.resolveCall(seg.calls()[static_cast<size_t>(ref.call)].path) != script)
                    continue;
            } else if (ownLabel) {
                continue;
            }
            ScriptSpan span = ref.span;
            span.line += base;
            out.push_back({span, false});
        }
    }
    return out;
}

std::vector<TreePlace> callerPlaces(const TreeIndex& tree, int script, std::string_view key) {
    std::vector<TreePlace> out;
    const auto& scripts = tree.scripts();
    if (script < 0 || script >= static_cast<int>(scripts.size()) || key.empty()) return out;
    const int group = scripts[static_cast<size_t>(script)].group;
    for (int i = 0; i < static_cast<int>(scripts.size()); ++i) {
        const TreeScript& other = scripts[static_cast<size_t>(i)];
        if (i == script || other.group != group || !other.model) continue;
        for (const LabelPlace& p : placesInCaller(tree, *other.model, script, key)) out.push_back({i, p});
    }
    return out;
}

}  // namespace ms
