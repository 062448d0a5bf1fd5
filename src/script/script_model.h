#pragma once
// ScriptModel: one GBK script parsed into what a writer thinks in. The text is cut into segments:
// segment 0 holds everything before the first label line (a shop header, comments; possibly
// nothing), every later segment starts at a label line ("[@...]" after blanks) and runs up to the
// next one. Lines are counted as the editor counts them (CR LF, a lone LF and a lone CR each end a
// line); what each line is comes from the one line classifier (line_classifier.h). The model
// knows no command table: the checks hold its command lines against one.
//
// Positions are 0-based editor lines and byte offsets in the line; inside a ScriptSegment lines
// count from the segment's first line (add segmentFirstLine for the line in the script). Segments keep their
// own text, so an edit re-parses only the segments it touched (and the one before, whose end may move); the
// cost of a keystroke depends on the size of those segments, not on the size of the script. Any byte sequence
// is accepted; out-of-range edits are clamped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

enum class SectionKind : uint8_t { Header, Text, If, Act, ElseAct, Say, ElseSay };

enum class LineKind : uint8_t { Blank, Comment, Label, Marker, Command, Text, Call, Brace, Header };

struct ScriptSpan {
    int line = 0;    // 0-based line (relative to its segment inside a ScriptSegment)
    int offset = 0;  // 0-based byte offset in the line
    int length = 0;  // bytes
};

enum class RefKind : uint8_t { Goto, Argument, Call, Button };

// Where the label a reference names is looked for.
enum class RefTarget : uint8_t {
    Script,    // this NPC's labels
    Manager,   // the labels of QManage ("GMEXECUTE 开始提问 @x" runs @x there)
    Optional,  // a label the engine goes on without ("MESSAGEBOX text @yes @no": the "no")
    Numbered   // the labels of this name followed by a number ("QUERYMSG text @x" enters @x1, @x2...)
};

struct LabelRef {
    ScriptSpan span;  // the "@label" text
    GbkText key;      // "@LABEL"
    RefKind kind = RefKind::Goto;
    RefTarget target = RefTarget::Script;
    int call = -1;  // for RefKind::Call: index into the segment's calls
};

struct FileCall {
    ScriptSpan span;        // the path between the brackets
    GbkText path;           // as written, blanks trimmed
    GbkText label;          // "@LABEL", may be empty
    bool extended = false;  // #CALLX
};

// Problems found inside one segment (no knowledge of other segments or files needed).
// What needs a command table (unknown words, counts, sections) is the checks' business.
enum class LocalProblem : uint8_t { EmptyCondition, UnbalancedTag, ButtonWithoutTarget };

struct LocalFinding {
    LocalProblem problem;
    ScriptSpan span;
};

// A ";mirscript-disable..." comment: codes empty means every code.
struct Suppression {
    int line = -1;  // the line it silences; -1 for the whole file
    std::vector<std::string> codes;
};

// The line's length is not kept: it ends where the next line (or the segment) begins, less its
// line end (see ScriptSegment::line). A large script has a million of these.
struct ScriptLineInfo {
    uint32_t begin = 0;  // byte offset in the segment's text
    LineKind kind = LineKind::Blank;
    SectionKind section = SectionKind::Header;
};

// What few segments hold: #CALL lines and disabling comments.
struct SegmentExtras {
    std::vector<FileCall> calls;
    std::vector<Suppression> suppressions;
};

// One segment as parsed. Lines here are relative to the segment's first line. A large script has
// tens of thousands of segments, so what every segment carries is kept small.
struct ScriptSegment {
    ScriptSegment() = default;
    // text may point into ownText, so a segment stays where it was made.
    ScriptSegment(const ScriptSegment&) = delete;
    ScriptSegment& operator=(const ScriptSegment&) = delete;

    // The text of line rel without its line end; empty for a line out of range.
    std::string_view line(int rel) const;
    // The label line trimmed, e.g. "[@main]"; empty for segment 0.
    std::string_view label() const { return text.substr(static_cast<size_t>(labelSpan.offset), labelLength); }
    const std::vector<FileCall>& calls() const;
    const std::vector<Suppression>& suppressions() const;

    // The segment's bytes: a part of the text the model was given, or ownText for a segment
    // parsed again after an edit (one copy of a large script instead of one per segment).
    std::string_view text;
    std::unique_ptr<const GbkText> ownText;
    GbkText key;  // "@MAIN"
    ScriptSpan labelSpan;
    int lineCount = 0;
    uint32_t labelLength = 0;  // of label(), which starts where labelSpan does
    std::vector<ScriptLineInfo> lines;
    std::vector<LabelRef> refs;
    std::vector<LocalFinding> findings;
    std::unique_ptr<SegmentExtras> extras;  // null when the segment has neither
};

// The label key of a label line or reference: capitals, brackets and blanks removed.
GbkText labelKey(std::string_view labelText);
// The label a reference key names when no label has the whole of it: "@X&1&2" and
// "@X(3,330,330)" pass parameters to "@X" (the engines split them off before the label lookup).
// Labels such as "[@HELMET(WARRIOR)]" are also written whole, so the whole key is tried first.
// The key itself when it has no "&" or "(" after its first character.
std::string_view labelBaseKey(std::string_view key);
// Every label a reference key may name: the key, its base key, and for "@@x" also "@x" (an
// input label goes on at "[@x]"). Each is counted as used.
struct ReferenceKeys {
    std::string_view keys[3];
    int count = 0;
};
ReferenceKeys referenceKeys(std::string_view key);
// A Numbered reference to "@X" is tallied as a use under numberedUseKey("@X") (no label has a line
// break); a label "@X12" is reached by the uses under numberedFamilyKey("@X12"), which is empty for
// a label that does not end in a digit.
GbkText numberedUseKey(std::string_view key);
GbkText numberedFamilyKey(std::string_view key);
// Characters (a two-byte GBK character counts once) in the first byteOffset bytes of line.
int characterColumn(std::string_view line, int byteOffset);

class ScriptModel {
public:
    ScriptModel();
    explicit ScriptModel(std::string_view text);

    void setText(std::string_view text);
    // The same without a copy of the text.
    void takeText(std::string text);

    // Replaces removed bytes at offset with inserted. Returns the range of segments now covering
    // the edited text (first, count), so a view can refresh only those.
    struct EditResult {
        int firstSegment = 0;
        int segmentCount = 0;
        bool segmentsChanged = false;  // labels added, removed or renamed
        // Labels whose standing changed (defined or not, defined more than once or not, referred
        // to or not): problems about them may change in segments the edit did not touch, so a
        // view diagnoses the whole script again when this is not empty.
        std::vector<GbkText> changedLabels;
    };
    EditResult applyEdit(size_t offset, size_t removed, std::string_view inserted);

    std::string text() const;
    size_t size() const;
    int lineCount() const;  // editor lines, at least 1

    int segmentCount() const { return static_cast<int>(segments_.size()); }
    const ScriptSegment& segment(int i) const { return *segments_[static_cast<size_t>(i)]; }
    int segmentFirstLine(int i) const;
    size_t segmentStart(int i) const;
    int segmentAtLine(int line) const;
    int segmentAtOffset(size_t offset) const;

    // The text of one editor line (no line end), by absolute line.
    std::string_view lineText(int line) const;

    // Labels in document order: absolute line and key. Definitions of a key and references to it.
    int definitionCount(std::string_view key) const;
    int referenceCount(std::string_view key) const;
    // File-wide suppressions (from every segment).
    std::vector<Suppression> fileSuppressions() const;

private:
    struct LabelTally {
        int definitions = 0;
        int references = 0;
    };

    struct ParseScratch;
    void parseSegment(ScriptSegment& seg, bool preamble, ParseScratch& scratch) const;
    void count(const ScriptSegment& seg, int delta);
    void rebuildPrefix();
    // Segments own copies of their bytes unless text is the model's base_.
    void splitInto(std::string_view text, bool startsAtPreamble,
                   std::vector<std::unique_ptr<ScriptSegment>>& out) const;

    std::vector<std::unique_ptr<ScriptSegment>> segments_;
    // The text last set: segments not edited since point into it.
    std::unique_ptr<const std::string> base_;
    // Fenwick trees over segment byte sizes and line counts.
    std::vector<size_t> bytesTree_;
    std::vector<int> linesTree_;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, LabelTally, KeyHash, std::equal_to<>> labels_;
    bool endsWithLineEnd_ = false;
    int fileSuppressionCount_ = 0;  // whole-file suppressions in all segments

    void fenwickAdd(int i, long long bytes, int lines);
    size_t prefixBytes(int count) const;
    int prefixLines(int count) const;
};

}  // namespace ms
