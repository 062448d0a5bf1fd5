/*
 * Answers the editor's questions about labels from a ScriptModel: what the label, reference or
 * #CALL under a position leads to, the line where a label is defined, and every span that defines
 * or refers to a label. Spans stored in segments count lines from the segment's first line and are
 * shifted by segmentFirstLine before use.
 */
#include "script/label_lookup.h"

namespace ms {

namespace {

bool covers(const ScriptSpan& span, int offset) {
    // The end is inclusive, so a caret just after the last character still counts: a span at
    // offset 5 with length 4 covers offsets 5 to 9.
    return offset >= span.offset && offset <= span.offset + span.length;
}

// The "@name" part of a label line's "[@name]" span: blanks inside the brackets left out.
ScriptSpan definitionName(const ScriptModel& model, int segment) {
    const ScriptSegment& seg = model.segment(segment);
    ScriptSpan span = seg.labelSpan;
    // Label spans count from the segment's first line, so the line is made absolute before its
    // text is read.
    span.line = model.segmentFirstLine(segment) + seg.labelSpan.line;
    const std::string_view text = model.lineText(span.line);
    size_t b = static_cast<size_t>(span.offset);
    // The end is clamped to the line's length in case the span runs past it.
    size_t e = std::min(text.size(), b + static_cast<size_t>(span.length));
    if (b < e && text[b] == '[') ++b;
    if (e > b && text[e - 1] == ']') --e;
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    span.offset = static_cast<int>(b);
    span.length = static_cast<int>(e - b);
    return span;
}

}  // namespace

LabelTarget labelTargetAt(const ScriptModel& model, int line, int offset) {
    LabelTarget target;
    if (line < 0 || line >= model.lineCount()) return target;
    const int s = model.segmentAtLine(line);
    const ScriptSegment& seg = model.segment(s);
    const int rel = line - model.segmentFirstLine(s);
    // A segment with an empty key has no label line to hit.
    if (!seg.key.empty() && rel == seg.labelSpan.line && covers(seg.labelSpan, offset)) {
        target.kind = LabelTarget::Kind::Label;
        target.key = seg.key;
        target.definition = true;
        return target;
    }
    for (const LabelRef& ref : seg.refs) {
        if (ref.span.line != rel || !covers(ref.span, offset)) continue;
        // A call reference leads to a file only when its call index lies within this segment's
        // calls; otherwise it is treated as a label.
        if (ref.kind == RefKind::Call && ref.call >= 0 && ref.call < static_cast<int>(seg.calls().size())) {
            target.kind = LabelTarget::Kind::File;
            target.path = seg.calls()[static_cast<size_t>(ref.call)].path;
        } else {
            target.kind = LabelTarget::Kind::Label;
        }
        target.key = ref.key;
        const std::string_view base = labelBaseKey(ref.key);
        // A suffixed key such as "@X&1" or "@X(1)" that has no definition of its own leads to its
        // base label when that label is defined.
        if (target.kind == LabelTarget::Kind::Label && base.size() != ref.key.size() &&
            model.definitionCount(ref.key) == 0 && model.definitionCount(base) > 0)
            target.key = GbkText(base);
        return target;
    }
    for (const FileCall& call : seg.calls()) {
        // The whole #CALL line leads to its file.
        if (call.span.line != rel) continue;
        target.kind = LabelTarget::Kind::File;
        target.path = call.path;
        target.key = call.label;
        return target;
    }
    return target;
}

int labelDefinitionLine(const ScriptModel& model, std::string_view key) {
    // The model's count is checked first so that an undefined key skips the walk; the first
    // segment with that key gives the line.
    if (key.empty() || model.definitionCount(key) == 0) return -1;
    for (int s = 0; s < model.segmentCount(); ++s)
        if (model.segment(s).key == key) return model.segmentFirstLine(s) + model.segment(s).labelSpan.line;
    return -1;
}

std::vector<LabelPlace> labelPlaces(const ScriptModel& model, std::string_view key) {
    std::vector<LabelPlace> out;
    // Places come in segment order, with each segment's definition before its references.
    if (key.empty() || (model.definitionCount(key) == 0 && model.referenceCount(key) == 0)) return out;
    for (int s = 0; s < model.segmentCount(); ++s) {
        const ScriptSegment& seg = model.segment(s);
        if (seg.key == key) out.push_back({definitionName(model, s), true});
        const int base = model.segmentFirstLine(s);
        for (const LabelRef& ref : seg.refs) {
            // Call references lead to files rather than labels, so they are left out.
            if (ref.kind == RefKind::Call) continue;
            // "@x&1" and "@x(1)" name "@x" unless a label has the whole name.
            if (ref.key != key && (labelBaseKey(ref.key) != key || model.definitionCount(ref.key) > 0))
                continue;
            ScriptSpan span = ref.span;
            span.line += base;
            out.push_back({span, false});
        }
    }
    return out;
}

}  // namespace ms
