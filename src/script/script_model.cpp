#include "script/script_model.h"

#include <algorithm>
#include <cstring>

#include "script/line_classifier.h"
#include "script/line_parsers.h"

namespace ms {

namespace {

bool isBlankByteAt(std::string_view s, size_t i) {
    char c = s[i];
    if (c == ' ' || c == '\t') return true;
    return static_cast<unsigned char>(c) == 0xA1 && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) == 0xA1;
}

// Bounds of the line without its leading and trailing blanks (space, tab, full-width space), as
// tidy trims a line after turning its tabs into spaces.
void trimmedBounds(std::string_view s, size_t& b, size_t& e) {
    b = 0;
    while (b < s.size() && isBlankByteAt(s, b)) b += s[b] == ' ' || s[b] == '\t' ? 1 : 2;
    // Without a full-width space at the end, trailing blanks are plain bytes: no walk needed.
    e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (e == b || static_cast<unsigned char>(s[e - 1]) != 0xA1) return;
    // Walk forward so that a trailing A1 A1 is recognised only where a character starts.
    e = b;
    size_t i = b;
    while (i < s.size()) {
        if (isBlankByteAt(s, i)) {
            i += s[i] == ' ' || s[i] == '\t' ? 1 : 2;
            continue;
        }
        i += charLength(s, i);
        e = i;
    }
}

bool startsWithUpper(std::string_view s, std::string_view upperPrefix) {
    if (s.size() < upperPrefix.size()) return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != upperPrefix[i]) return false;
    }
    return true;
}

bool equalsUpper(std::string_view s, std::string_view upper) {
    return s.size() == upper.size() && startsWithUpper(s, upper);
}

bool isCommandSection(SectionKind s) {
    return s == SectionKind::If || s == SectionKind::Act || s == SectionKind::ElseAct;
}

// The classifier's label rule, for a line whose leading blanks are already skipped: the split
// asks it of every line, before the line is classified.
bool isLabelLine(std::string_view t) {
    return t.size() >= 2 && t[0] == '[' && (t[1] == '@' || (t[1] == '~' && t.size() >= 3 && t[2] == '@'));
}

// Length of the line end at i (CR LF, LF or CR), 0 when none.
size_t lineEndAt(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    if (s[i] == '\n') return 1;
    if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    return 0;
}

// Next line end at or after i, or s.size(). Script lines are short: a byte loop beats two
// memchr calls per line.
size_t findLineEnd(std::string_view s, size_t i) {
    const char* p = s.data();
    const size_t n = s.size();
    while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
    return i;
}

struct LineCut {
    uint32_t begin;
    uint32_t end;
};

void parseSuppression(std::string_view comment, int relLine, std::vector<Suppression>& out) {
    // ";mirscript-disable-next-line code code" or ";mirscript-disable code,code" (whole file).
    std::string_view body = comment.substr(1);
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
    static constexpr std::string_view kNext = "MIRSCRIPT-DISABLE-NEXT-LINE";
    static constexpr std::string_view kFile = "MIRSCRIPT-DISABLE";
    Suppression s;
    if (startsWithUpper(body, kNext)) {
        body.remove_prefix(kNext.size());
        s.line = relLine + 1;
    } else if (startsWithUpper(body, kFile)) {
        body.remove_prefix(kFile.size());
        s.line = -1;
    } else {
        return;
    }
    if (!body.empty() && body.front() != ' ' && body.front() != '\t' && body.front() != ',') return;
    std::string code;
    for (char c : body) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!code.empty()) s.codes.push_back(code), code.clear();
        } else {
            code.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
    }
    if (!code.empty()) s.codes.push_back(code);
    out.push_back(std::move(s));
}

// One tag's text between "<" and ">" turned into a reference or a finding; placeOf maps a byte of
// the text to (line, offset), since a joined tag may run over several lines.
template <typename PlaceOf>
void readTag(std::string_view inner, PlaceOf placeOf, ScriptSpan tagSpan, bool buttonsOnly,
             std::vector<LabelRef>& refs, std::vector<LocalFinding>& findings) {
    const TagTarget target = tagTarget(inner, buttonsOnly);
    if (target.kind == TagTarget::Missing) {
        LocalFinding& f = findings.emplace_back();
        f.problem = LocalProblem::ButtonWithoutTarget;
        f.span = tagSpan;
        return;
    }
    if (target.kind != TagTarget::Label) return;
    const auto [refLine, refOffset] = placeOf(target.begin);
    LabelRef& ref = refs.emplace_back();
    ref.span = {refLine, refOffset, static_cast<int>(target.length)};
    ref.key = toUpperAscii(inner.substr(target.begin, target.length));
    ref.kind = RefKind::Button;
}

// The dialog text of one segment. The engine joins the text lines before it reads the tags, so a
// "<" not closed on its line goes on over the next text lines; any other line ends it unclosed.
class DialogReader {
public:
    DialogReader(std::vector<LabelRef>& refs, std::vector<LocalFinding>& findings)
        : refs_(refs),
          findings_(findings) {}

    // The text line rel, whose text without blanks is line[b, e).
    void read(std::string_view line, size_t b, size_t e, int rel) {
        size_t k = b;
        if (open_.active) {
            const size_t close = tagClose(line, b, e);
            size_t reopen = line.find('<', b);
            while (reopen < e && reopen + 1 < e && line[reopen + 1] == '$')
                reopen = line.find('<', reopen + 1);
            // A "<" before the ">" starts a tag of its own: the open one lacks its ">".
            if (reopen < e && reopen < close) closeOpenTag();
        }
        if (open_.active) {
            const size_t close = tagClose(line, b, e);
            open_.pieces.push_back({rel, b, open_.inner.size()});
            if (close == std::string_view::npos) {
                open_.inner.append(line.substr(b, e - b));
                return;
            }
            open_.inner.append(line.substr(b, close - b));
            const OpenTag& o = open_;
            readTag(
                o.inner,
                [&](size_t pos) {
                    size_t p = o.pieces.size() - 1;
                    while (p > 0 && o.pieces[p].innerPos > pos) --p;
                    const TagPiece& piece = o.pieces[p];
                    return std::pair<int, int>(piece.rel,
                                               static_cast<int>(piece.lineOffset + pos - piece.innerPos));
                },
                {o.pieces.front().rel, static_cast<int>(o.pieces.front().lineOffset) - 1,
                 static_cast<int>(o.firstLength)},
                false, refs_, findings_);
            open_.clear();
            k = close + 1;
        }
        while (k < e) {
            if (line[k] != '<') {
                k += charLength(line, k);
                continue;
            }
            const size_t close = tagClose(line, k + 1, e);
            if (close == std::string_view::npos) {
                open_.active = true;
                open_.pieces.push_back({rel, k + 1, 0});
                open_.inner.assign(line.substr(k + 1, e - k - 1));
                open_.firstLength = e - k;
                return;
            }
            const size_t at = k + 1;
            readTag(
                line.substr(at, close - at),
                [&](size_t pos) { return std::pair<int, int>(rel, static_cast<int>(at + pos)); },
                {rel, static_cast<int>(k), static_cast<int>(close + 1 - k)}, false, refs_, findings_);
            k = close + 1;
        }
    }

    // The open tag, if any, lacks its ">".
    void closeOpenTag() {
        if (!open_.active) return;
        LocalFinding& f = findings_.emplace_back();
        f.problem = LocalProblem::UnbalancedTag;
        f.span = {open_.pieces.front().rel, static_cast<int>(open_.pieces.front().lineOffset) - 1,
                  static_cast<int>(open_.firstLength)};
        open_.clear();
    }

private:
    struct TagPiece {
        int rel;
        size_t lineOffset;  // where the piece starts in its line
        size_t innerPos;    // where it starts in the joined tag
    };
    struct OpenTag {
        bool active = false;
        std::string inner;
        std::vector<TagPiece> pieces;
        size_t firstLength = 0;  // of the tag's part on its first line, "<" included
        void clear() {
            active = false;
            inner.clear();
            pieces.clear();
        }
    };
    std::vector<LabelRef>& refs_;
    std::vector<LocalFinding>& findings_;
    OpenTag open_;
};

// The labels a command line names: its "@" arguments, and the buttons of dialog text it keeps in
// a variable ("MOV S1 <OK/@x>"). Which labels they are depends on the command, not on any table.
void readCommandLine(std::string_view line, size_t b, size_t e, int rel, std::vector<LineToken>& tokens,
                     std::vector<LabelRef>& refs, std::vector<LocalFinding>& findings) {
    splitCommandLine(line, b, tokens);
    const CommandWord word = commandWord(line, tokens);
    const RefKind argRef = equalsUpper(word.name, "GOTO") ? RefKind::Goto : RefKind::Argument;
    // GMEXECUTE runs a manager command ("开始提问 @x" enters @x of QManage); HCALL runs its label
    // in QManage for the player it names; the group moves run theirs there too.
    const bool inManager = equalsUpper(word.name, "GMEXECUTE") || equalsUpper(word.name, "HCALL") ||
                           equalsUpper(word.name, "GROUPMOVE") || equalsUpper(word.name, "GROUPMAPMOVE");
    const bool messageBox = equalsUpper(word.name, "MESSAGEBOX");
    // WolEngine's QUERYMSG and MESSAGEBOXA keep the label; the player's answer N enters that
    // label + N. MESSAGEBOXA's second label is kept too, and never entered.
    const bool query = equalsUpper(word.name, "QUERYMSG");
    const bool queryBox = equalsUpper(word.name, "MESSAGEBOXA");
    int labelArgs = 0;
    for (size_t k = word.token + 1; k < tokens.size(); ++k) {
        const std::string_view a = line.substr(tokens[k].begin, tokens[k].length);
        const std::string_view name = a.size() > 1 && a[0] == '@' ? knownReference(a) : "";
        if (name.empty()) continue;
        LabelRef& ref = refs.emplace_back();
        ref.span = {rel, static_cast<int>(tokens[k].begin), static_cast<int>(name.size())};
        ref.key = toUpperAscii(name);
        ref.kind = argRef;
        if (inManager) ref.target = RefTarget::Manager;
        else if ((messageBox || queryBox) && labelArgs > 0) ref.target = RefTarget::Optional;
        else if (query || queryBox) ref.target = RefTarget::Numbered;
        ++labelArgs;
    }
    const size_t argsBegin = tokens.size() > word.token + 1 ? tokens[word.token + 1].begin : e;
    for (size_t k = line.find('<', argsBegin); k < e; k = line.find('<', k + 1)) {
        const size_t close = tagClose(line, k + 1, e);
        if (close == std::string_view::npos) break;
        const std::string_view inner = line.substr(k + 1, close - k - 1);
        if (inner.find('/') == std::string_view::npos) continue;
        const size_t at = k + 1;
        readTag(
            inner, [&](size_t pos) { return std::pair<int, int>(rel, static_cast<int>(at + pos)); },
            {rel, static_cast<int>(k), static_cast<int>(close + 1 - k)}, true, refs, findings);
        k = close;
    }
}

}  // namespace

// The lists of the segment being parsed. They keep their room from one segment to the next, and
// each segment gets lists of exactly its size: growing every list of every segment from empty
// was most of the cost of reading a large script.
struct ScriptModel::ParseScratch {
    std::vector<ScriptLineInfo> lines;
    std::vector<LabelRef> refs;
    std::vector<FileCall> calls;
    std::vector<LocalFinding> findings;
    std::vector<Suppression> suppressions;
    std::vector<LineToken> tokens;
    std::vector<LineCut> cuts;  // the lines of the segment: bounds without the line end

    void clear() {
        lines.clear();
        refs.clear();
        calls.clear();
        findings.clear();
        suppressions.clear();
    }

    template <typename T>
    static void move(std::vector<T>& from, std::vector<T>& to) {
        to.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    }

    void moveInto(ScriptSegment& seg) {
        move(lines, seg.lines);
        move(refs, seg.refs);
        move(findings, seg.findings);
        if (!calls.empty() || !suppressions.empty()) {
            seg.extras = std::make_unique<SegmentExtras>();
            move(calls, seg.extras->calls);
            move(suppressions, seg.extras->suppressions);
        }
    }

    // A "#CALL" line: the call, and its label as a reference.
    void readCall(std::string_view t, int rel, int ib) {
        const CallLine c = readCallLine(t, tokens);
        FileCall call;
        call.extended = c.extended;
        if (c.bracketed) call.path.assign(t.substr(c.pathBegin, c.pathLength));
        call.span = {rel, ib + static_cast<int>(c.pathBegin), static_cast<int>(c.pathLength)};
        if (c.labelLength > 0) {
            call.label = toUpperAscii(t.substr(c.labelBegin, c.labelLength));
            LabelRef& ref = refs.emplace_back();
            ref.span = {rel, ib + static_cast<int>(c.labelBegin), static_cast<int>(c.labelLength)};
            ref.key = call.label;
            ref.kind = RefKind::Call;
            ref.call = static_cast<int>(calls.size());
        }
        calls.push_back(std::move(call));
    }
};

const std::vector<FileCall>& ScriptSegment::calls() const {
    static const std::vector<FileCall> none;
    return extras ? extras->calls : none;
}

const std::vector<Suppression>& ScriptSegment::suppressions() const {
    static const std::vector<Suppression> none;
    return extras ? extras->suppressions : none;
}

std::string_view ScriptSegment::line(int rel) const {
    if (rel < 0 || static_cast<size_t>(rel) >= lines.size()) return {};
    const size_t k = static_cast<size_t>(rel);
    const size_t begin = std::min<size_t>(lines[k].begin, text.size());
    size_t end = k + 1 < lines.size() ? lines[k + 1].begin : text.size();
    // The bytes before the next line are this line's end: CR LF, LF or CR (none only at the end
    // of a file without one). A CR inside a line always ends it, so a CR before the LF is ours.
    if (end > begin && text[end - 1] == '\n') {
        --end;
        if (end > begin && text[end - 1] == '\r') --end;
    } else if (end > begin && text[end - 1] == '\r') {
        --end;
    }
    return text.substr(begin, end - begin);
}

GbkText labelKey(std::string_view text) {
    size_t b, e;
    trimmedBounds(text, b, e);
    text = text.substr(b, e - b);
    if (!text.empty() && text.front() == '[') {
        text.remove_prefix(1);
        size_t close = text.find(']');
        if (close != std::string_view::npos) text = text.substr(0, close);
        trimmedBounds(text, b, e);
        text = text.substr(b, e - b);
    }
    return toUpperAscii(text);
}

std::string_view labelBaseKey(std::string_view key) {
    const size_t cut = key.find_first_of("&({");
    if (cut == std::string_view::npos || cut < 2) return key;
    key = key.substr(0, cut);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    return key;
}

ReferenceKeys referenceKeys(std::string_view key) {
    ReferenceKeys out;
    out.keys[out.count++] = key;
    const std::string_view base = labelBaseKey(key);
    if (base.size() != key.size()) out.keys[out.count++] = base;
    if (base.size() > 2 && base[0] == '@' && base[1] == '@') out.keys[out.count++] = base.substr(1);
    return out;
}

GbkText numberedUseKey(std::string_view key) { return GbkText(key) + '\n'; }

GbkText numberedFamilyKey(std::string_view key) {
    size_t end = key.size();
    while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9') --end;
    if (end == key.size() || end < 2) return {};
    return numberedUseKey(key.substr(0, end));
}

int characterColumn(std::string_view line, int byteOffset) {
    int column = 0;
    const size_t end = std::min(line.size(), static_cast<size_t>(std::max(0, byteOffset)));
    for (size_t i = 0; i < end; i += charLength(line, i)) ++column;
    return column;
}

ScriptModel::ScriptModel() { setText({}); }

ScriptModel::ScriptModel(std::string_view text) { setText(text); }

void ScriptModel::setText(std::string_view text) { takeText(std::string(text)); }

void ScriptModel::takeText(std::string text) {
    segments_.clear();
    labels_.clear();
    fileSuppressionCount_ = 0;
    base_ = std::make_unique<const std::string>(std::move(text));
    splitInto(*base_, true, segments_);
    size_t keys = 0;
    for (const auto& seg : segments_) keys += 1 + seg->refs.size();
    labels_.reserve(keys);  // an upper bound: one table instead of a rehash every doubling
    for (const auto& seg : segments_) count(*seg, +1);
    endsWithLineEnd_ = base_->empty() || base_->back() == '\n' || base_->back() == '\r';
    rebuildPrefix();
}

void ScriptModel::splitInto(std::string_view text, bool startsAtPreamble,
                            std::vector<std::unique_ptr<ScriptSegment>>& out) const {
    size_t segStart = 0;
    bool first = true;
    const bool inBase = base_ && text.data() == base_->data() && text.size() == base_->size();
    ParseScratch scratch;
    auto close = [&](size_t end) {
        auto seg = std::make_unique<ScriptSegment>();
        seg->text = text.substr(segStart, end - segStart);
        if (!inBase) {
            seg->ownText = std::make_unique<const GbkText>(seg->text);
            seg->text = *seg->ownText;
        }
        parseSegment(*seg, first && startsAtPreamble, scratch);
        scratch.cuts.clear();
        out.push_back(std::move(seg));
        first = false;
        segStart = end;
    };
    // One walk over the lines: each segment is parsed from the lines cut here.
    size_t i = 0;
    while (i < text.size()) {
        size_t end = findLineEnd(text, i);
        std::string_view line = text.substr(i, end - i);
        size_t b = 0;
        while (b < line.size() && isBlankByteAt(line, b)) b += line[b] == ' ' || line[b] == '\t' ? 1 : 2;
        if (isLabelLine(line.substr(b)) && !(i == 0 && !startsAtPreamble)) close(i);
        scratch.cuts.push_back({static_cast<uint32_t>(i - segStart), static_cast<uint32_t>(end - segStart)});
        i = end + lineEndAt(text, end);
    }
    if (segStart < text.size() || out.empty() || (first && startsAtPreamble)) close(text.size());
}

void ScriptModel::parseSegment(ScriptSegment& seg, bool preamble, ParseScratch& sc) const {
    sc.clear();
    std::string_view text = seg.text;
    SectionKind section = preamble ? SectionKind::Header : SectionKind::Text;
    int pendingIf = -1;  // relative line of an #IF still waiting for its #ACT or #SAY
    ScriptSpan pendingIfSpan;
    auto closeIf = [&]() {
        if (pendingIf < 0) return;
        LocalFinding& f = sc.findings.emplace_back();
        f.problem = LocalProblem::EmptyCondition;
        f.span = pendingIfSpan;
        pendingIf = -1;
    };
    DialogReader dialog(sc.refs, sc.findings);

    int rel = 0;
    for (const LineCut& cut : sc.cuts) {
        const size_t i = cut.begin;
        std::string_view line = text.substr(i, cut.end - i);
        ScriptLineInfo info;
        info.begin = static_cast<uint32_t>(i);
        const ClassifiedLine cls = classifyLine(line);
        const size_t b = cls.begin, e = cls.end;
        std::string_view t = line.substr(b, e - b);
        const int ib = static_cast<int>(b);
        if (cls.kind != LineClass::Other && cls.kind != LineClass::Blank && cls.kind != LineClass::Comment)
            dialog.closeOpenTag();

        switch (cls.kind) {
        case LineClass::Blank:
            info.kind = LineKind::Blank;
            break;
        case LineClass::Label:
            if (rel == 0 && !preamble) {
                info.kind = LineKind::Label;
                seg.labelLength = static_cast<uint32_t>(t.size());
                seg.key = labelKey(t);
                size_t close = t.find(']');
                seg.labelSpan = {0, ib,
                                 static_cast<int>(close == std::string_view::npos ? t.size() : close + 1)};
                section = SectionKind::Text;
            } else {
                // Only a label at a segment's first line opens one; elsewhere (an edit in
                // progress) it reads as a header.
                info.kind = LineKind::Header;
                section = SectionKind::Header;
                pendingIf = -1;
            }
            break;
        case LineClass::Comment:
            info.kind = LineKind::Comment;
            if (t[0] == ';') parseSuppression(t, rel, sc.suppressions);
            break;
        case LineClass::Call:
            info.kind = LineKind::Call;
            sc.readCall(t, rel, ib);
            // The loader puts "#ACT" and a GOTO to the called label in the line's place.
            section = SectionKind::Act;
            pendingIf = -1;
            break;
        case LineClass::Or:
            // Engines with "#OR" take the conditions after it as alternatives to those before.
            info.kind = LineKind::Marker;
            section = SectionKind::If;
            break;
        case LineClass::Header:
            // "[goods]" holds a shop's item list up to the next label. The engines take any other
            // bracketed line ("[$CREATEHERO]") for a label of its own, with dialog text after it.
            info.kind = LineKind::Header;
            section = equalsUpper(t, "[GOODS]") ? SectionKind::Header : SectionKind::Text;
            pendingIf = -1;
            break;
        case LineClass::OpenBrace:
        case LineClass::CloseBrace:
            info.kind = LineKind::Brace;
            break;
        case LineClass::Say:
        case LineClass::ElseSay:
            info.kind = LineKind::Marker;
            section = cls.kind == LineClass::ElseSay ? SectionKind::ElseSay : SectionKind::Say;
            pendingIf = -1;
            break;
        case LineClass::Include:
        case LineClass::Directive:
            // A definitions file or a setting read at load time; it opens no section.
            info.kind = LineKind::Header;
            break;
        case LineClass::If:
            info.kind = LineKind::Marker;
            closeIf();
            section = SectionKind::If;
            pendingIf = rel;
            pendingIfSpan = {rel, ib, static_cast<int>(t.size())};
            break;
        case LineClass::Act:
        case LineClass::ElseAct:
            info.kind = LineKind::Marker;
            section = cls.kind == LineClass::ElseAct ? SectionKind::ElseAct : SectionKind::Act;
            pendingIf = -1;
            break;
        case LineClass::Other:
            if (isCommandSection(section)) {
                info.kind = LineKind::Command;
                readCommandLine(line, b, e, rel, sc.tokens, sc.refs, sc.findings);
            } else if (section == SectionKind::Header) {
                info.kind = LineKind::Header;
            } else {
                info.kind = LineKind::Text;
                dialog.read(line, b, e, rel);
            }
            break;
        }
        info.section = section;
        sc.lines.push_back(info);
        ++rel;
    }
    closeIf();
    dialog.closeOpenTag();
    seg.lineCount = rel;
    sc.moveInto(seg);
}

void ScriptModel::count(const ScriptSegment& seg, int delta) {
    if (!seg.key.empty()) {
        LabelTally& t = labels_[seg.key];
        t.definitions += delta;
    }
    for (const LabelRef& r : seg.refs) {
        const ReferenceKeys named = referenceKeys(r.key);
        for (int k = 0; k < named.count; ++k) {
            auto it = labels_.find(named.keys[k]);
            if (it == labels_.end()) it = labels_.emplace(std::string(named.keys[k]), LabelTally{}).first;
            it->second.references += delta;
        }
        if (r.target == RefTarget::Numbered) labels_[numberedUseKey(r.key)].references += delta;
    }
    for (const Suppression& s : seg.suppressions())
        if (s.line < 0) fileSuppressionCount_ += delta;
}

void ScriptModel::rebuildPrefix() {
    const size_t n = segments_.size();
    bytesTree_.assign(n + 1, 0);
    linesTree_.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        size_t k = i + 1;
        bytesTree_[k] += segments_[i]->text.size();
        linesTree_[k] += segments_[i]->lineCount;
        size_t parent = k + (k & (~k + 1));
        if (parent <= n) {
            bytesTree_[parent] += bytesTree_[k];
            linesTree_[parent] += linesTree_[k];
        }
    }
}

void ScriptModel::fenwickAdd(int i, long long bytes, int lines) {
    for (size_t k = static_cast<size_t>(i) + 1; k < bytesTree_.size(); k += k & (~k + 1)) {
        bytesTree_[k] = static_cast<size_t>(static_cast<long long>(bytesTree_[k]) + bytes);
        linesTree_[k] += lines;
    }
}

size_t ScriptModel::prefixBytes(int count) const {
    size_t sum = 0;
    for (size_t k = static_cast<size_t>(std::clamp(count, 0, segmentCount())); k > 0; k -= k & (~k + 1))
        sum += bytesTree_[k];
    return sum;
}

int ScriptModel::prefixLines(int count) const {
    int sum = 0;
    for (size_t k = static_cast<size_t>(std::clamp(count, 0, segmentCount())); k > 0; k -= k & (~k + 1))
        sum += linesTree_[k];
    return sum;
}

size_t ScriptModel::segmentStart(int i) const { return prefixBytes(i); }
int ScriptModel::segmentFirstLine(int i) const { return prefixLines(i); }

size_t ScriptModel::size() const { return prefixBytes(segmentCount()); }

int ScriptModel::lineCount() const { return prefixLines(segmentCount()) + (endsWithLineEnd_ ? 1 : 0); }

std::string ScriptModel::text() const {
    std::string out;
    out.reserve(size());
    for (const auto& seg : segments_) out += seg->text;
    return out;
}

int ScriptModel::segmentAtOffset(size_t offset) const {
    // Largest count of whole segments whose bytes stay within offset.
    const size_t n = segments_.size();
    size_t pos = 0, rest = offset;
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    for (; step; step /= 2) {
        if (pos + step <= n && bytesTree_[pos + step] <= rest) {
            pos += step;
            rest -= bytesTree_[pos];
        }
    }
    return static_cast<int>(std::min(pos, n - 1));
}

int ScriptModel::segmentAtLine(int line) const {
    const size_t n = segments_.size();
    size_t pos = 0;
    int rest = std::max(0, line);
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    for (; step; step /= 2) {
        if (pos + step <= n && linesTree_[pos + step] <= rest) {
            pos += step;
            rest -= linesTree_[pos];
        }
    }
    return static_cast<int>(std::min(pos, n - 1));
}

std::string_view ScriptModel::lineText(int line) const {
    if (line < 0) return {};
    const int s = segmentAtLine(line);
    return segments_[static_cast<size_t>(s)]->line(line - segmentFirstLine(s));
}

ScriptModel::EditResult ScriptModel::applyEdit(size_t offset, size_t removed, std::string_view inserted) {
    const size_t total = size();
    offset = std::min(offset, total);
    removed = std::min(removed, total - offset);
    int first = segmentAtOffset(offset);
    if (first > 0) --first;  // the segment before may end differently (its last line end)
    int last = segmentAtOffset(offset + removed);
    const size_t start = segmentStart(first);

    std::string combined;
    std::vector<GbkText> oldKeys;
    for (int k = first; k <= last; ++k) {
        combined += segments_[static_cast<size_t>(k)]->text;
        oldKeys.push_back(segments_[static_cast<size_t>(k)]->key);
    }
    combined.replace(offset - start, removed, inserted);

    std::vector<std::unique_ptr<ScriptSegment>> fresh;
    splitInto(combined, first == 0, fresh);

    EditResult result;
    result.firstSegment = first;
    result.segmentCount = static_cast<int>(fresh.size());
    result.segmentsChanged = fresh.size() != oldKeys.size();
    for (size_t k = 0; !result.segmentsChanged && k < fresh.size(); ++k)
        result.segmentsChanged =
            fresh[k]->key != oldKeys[k] || fresh[k]->label() != segments_[first + k]->label();

    // The standing of every label the old and new segments define or name, before and after.
    std::unordered_map<GbkText, int> standing;
    auto standingOf = [&](const GbkText& key) {
        auto it = labels_.find(key);
        if (it == labels_.end()) return 0;
        return (it->second.definitions > 0 ? 1 : 0) | (it->second.definitions > 1 ? 2 : 0) |
               (it->second.references > 0 ? 4 : 0);
    };
    std::vector<GbkText> order;  // keys in the order first met, so results do not depend on hashing
    auto note = [&](const GbkText& key) {
        if (standing.emplace(key, standingOf(key)).second) order.push_back(key);
    };
    auto noteSegment = [&](const ScriptSegment& seg) {
        if (!seg.key.empty()) note(seg.key);
        for (const LabelRef& r : seg.refs) {
            const ReferenceKeys named = referenceKeys(r.key);
            for (int k = 0; k < named.count; ++k) note(GbkText(named.keys[k]));
            if (r.target == RefTarget::Numbered) note(numberedUseKey(r.key));
        }
    };
    for (int k = first; k <= last; ++k) noteSegment(*segments_[static_cast<size_t>(k)]);
    for (const auto& seg : fresh) noteSegment(*seg);

    for (int k = first; k <= last; ++k) count(*segments_[static_cast<size_t>(k)], -1);
    for (const auto& seg : fresh) count(*seg, +1);
    for (const GbkText& key : order)
        if (standingOf(key) != standing[key]) result.changedLabels.push_back(key);

    if (static_cast<int>(fresh.size()) == last - first + 1) {
        // Same number of segments: update the prefix sums in place.
        for (size_t k = 0; k < fresh.size(); ++k) {
            const int idx = first + static_cast<int>(k);
            const ScriptSegment& old = *segments_[static_cast<size_t>(idx)];
            fenwickAdd(
                idx, static_cast<long long>(fresh[k]->text.size()) - static_cast<long long>(old.text.size()),
                fresh[k]->lineCount - old.lineCount);
            segments_[static_cast<size_t>(idx)] = std::move(fresh[k]);
        }
    } else {
        segments_.erase(segments_.begin() + first, segments_.begin() + last + 1);
        segments_.insert(segments_.begin() + first, std::make_move_iterator(fresh.begin()),
                         std::make_move_iterator(fresh.end()));
        rebuildPrefix();
    }
    const ScriptSegment& tail = *segments_.back();
    endsWithLineEnd_ =
        size() == 0 || (!tail.text.empty() && (tail.text.back() == '\n' || tail.text.back() == '\r'));
    if (size() == 0) endsWithLineEnd_ = true;
    return result;
}

int ScriptModel::definitionCount(std::string_view key) const {
    auto it = labels_.find(key);
    return it == labels_.end() ? 0 : it->second.definitions;
}

int ScriptModel::referenceCount(std::string_view key) const {
    auto it = labels_.find(key);
    return it == labels_.end() ? 0 : it->second.references;
}

std::vector<Suppression> ScriptModel::fileSuppressions() const {
    std::vector<Suppression> out;
    if (fileSuppressionCount_ <= 0) return out;
    for (const auto& seg : segments_)
        for (const Suppression& s : seg->suppressions())
            if (s.line < 0) out.push_back(s);
    return out;
}

}  // namespace ms
