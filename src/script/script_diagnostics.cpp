#include "script/script_diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "common/text_codec.h"
#include "script/command_catalog.h"
#include "script/engine_labels.h"
#include "script/line_classifier.h"
#include "script/line_parsers.h"

namespace ms {

namespace {

std::string sectionName(SectionKind s) {
    switch (s) {
    case SectionKind::If:
        return "#IF";
    case SectionKind::Act:
        return "#ACT";
    case SectionKind::ElseAct:
        return "#ELSEACT";
    default:
        return "";
    }
}

std::string argumentRange(int lo, int hi) {
    if (hi < 0) return "至少 " + std::to_string(lo) + " 个";
    if (lo == hi) return std::to_string(lo) + " 个";
    return std::to_string(lo) + " 到 " + std::to_string(hi) + " 个";
}

// A message of UTF-8 pieces and GBK script text, appended to a buffer that is reused from one
// segment to the next: a check of a large script makes hundreds of thousands of them.
class Message {
public:
    explicit Message(std::string& buffer)
        : text_(buffer) {}
    Message& operator<<(std::string_view utf8) {
        text_ += utf8;
        return *this;
    }
    Message& gbk(std::string_view text) {
        appendGbkAsUtf8(text_, text);
        return *this;
    }
    Message& number(int n) {
        char digits[16];
        auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), n);
        text_.append(digits, end);
        return *this;
    }

private:
    std::string& text_;
};

class Collector {
public:
    Collector(const ScriptModel& model, const LabelScope& scope, const CommandCatalog* commands,
              ProblemSink& sink)
        : model_(model),
          scope_(scope),
          commands_(commands && !commands->empty() ? commands : nullptr),
          sink_(sink) {
        for (const Suppression& s : model.fileSuppressions()) fileWide_.push_back(s.codes);
    }

    void segment(int index) {
        const ScriptSegment& seg = model_.segment(index);
        const int base = model_.segmentFirstLine(index);
        pending_.clear();
        messages_.clear();
        seg_ = &seg;
        suppressed_.clear();
        for (const Suppression& s : seg.suppressions())
            if (s.line >= 0) suppressed_.push_back({base + s.line, s.codes});

        if (!seg.key.empty()) {
            int defs = model_.definitionCount(seg.key);
            if (defs > 1 && scope_.blockScoped()) defs = definitionsInBlock(index);
            if (defs > 1)
                add("duplicate-label", base, seg.labelSpan, [&](Message& m) {
                    m << "标签 ";
                    m.gbk(seg.label()) << " 在本文件中定义了 ";
                    m.number(defs) << " 次";
                });
            if (scope_.reportUnused() && model_.referenceCount(seg.key) == 0 && !calledByEngine(seg.key) &&
                !scope_.uses(seg.key) && !numberedUse(seg.key))
                add("unused-label", base, seg.labelSpan, [&](Message& m) {
                    m << "标签 ";
                    m.gbk(seg.label()) << " 没有被引用";
                });
        }
        for (const LabelRef& ref : seg.refs) {
            // The number a Numbered reference is completed with comes from the player at run time.
            if (ref.kind == RefKind::Call || ref.target == RefTarget::Optional ||
                ref.target == RefTarget::Numbered)
                continue;
            if (ref.target == RefTarget::Manager) {
                if (scope_.managerDefines(ref.key) != LabelScope::Target::Missing) continue;
            } else {
                const ReferenceKeys named = referenceKeys(ref.key);
                bool found = false;
                lacking_.clear();
                // Where the segment runs inside NPCs that copy it in, their labels decide.
                const std::vector<int>& heads = copiedHeadsCovering(index);
                const bool judged = !heads.empty();
                for (int k = 0; k < named.count && judged && !found; ++k) {
                    // Each NPC that runs the segment must have the label.
                    found = true;
                    for (size_t h = 0; h < heads.size() && found; ++h)
                        found = scope_.definesInBlock(model_.segment(heads[h]).key, named.keys[k],
                                                      &lacking_) != LabelScope::Target::Missing;
                    found = found || handledByEngine(named.keys[k]);
                }
                if (!judged) {
                    if (!scope_.reportUndefined()) continue;
                    for (int k = 0; k < named.count && !found; ++k) found = defined(named.keys[k]);
                }
                if (found) continue;
            }
            add("undefined-label", base, ref.span, [&](Message& m) {
                m << "标签 ";
                m.gbk(ref.key) << " 不存在";
                if (!lacking_.empty()) {
                    m << "(调用这段的 " << lacking_ << " 中没有)";
                }
            });
        }
        for (size_t c = 0; c < seg.calls().size(); ++c) {
            const FileCall& call = seg.calls()[c];
            if (call.path.empty()) {
                add("missing-file", base, call.span, [&](Message& m) { m << "#CALL 没有写出文件路径"; });
                continue;
            }
            bool hasLabel = true;
            LabelScope::Target t = scope_.callTarget(call, &hasLabel);
            if (t == LabelScope::Target::Missing) {
                add("missing-file", base, call.span, [&](Message& m) {
                    m << "找不到文件 ";
                    m.gbk(call.path);
                });
            } else if (t == LabelScope::Target::Present && !hasLabel && !call.label.empty()) {
                for (const LabelRef& ref : seg.refs)
                    if (ref.kind == RefKind::Call && ref.call == static_cast<int>(c))
                        add("undefined-label", base, ref.span, [&](Message& m) {
                            m << "标签 ";
                            m.gbk(call.label) << " 不在文件 ";
                            m.gbk(call.path) << " 中";
                        });
            }
        }
        for (const LocalFinding& f : seg.findings) {
            switch (f.problem) {
            case LocalProblem::EmptyCondition:
                add("empty-condition", base, f.span,
                    [&](Message& m) { m << "#IF 之后既没有 #ACT 也没有 #SAY"; });
                break;
            case LocalProblem::UnbalancedTag:
                add("unbalanced-tag", base, f.span, [&](Message& m) { m << "“<” 缺少配对的 “>”"; });
                break;
            case LocalProblem::ButtonWithoutTarget:
                add("unbalanced-tag", base, f.span, [&](Message& m) { m << "按钮没有跳转标签"; });
                break;
            }
        }
        if (commands_) checkCommands(base);
        // Every problem of a segment lies on the segment's lines, and segments come in line
        // order: sorting each segment's problems sorts them all.
        if (!std::is_sorted(pending_.begin(), pending_.end(), before))
            std::stable_sort(pending_.begin(), pending_.end(), before);
        const std::string_view messages = messages_;
        for (const Pending& p : pending_)
            sink_.add({p.code, p.severity, p.line, p.column, p.length,
                       messages.substr(p.messageBegin, p.messageLength)});
    }

private:
    // Each command line against the command table: a word it lacks, a condition among the actions
    // or the other way round, a count of arguments outside the word's signature.
    void checkCommands(int base) {
        const ScriptSegment& seg = *seg_;
        for (int l = 0; l < seg.lineCount; ++l) {
            const ScriptLineInfo& info = seg.lines[static_cast<size_t>(l)];
            if (info.kind != LineKind::Command) continue;
            const std::string_view line = seg.line(l);
            splitCommandLine(line, leadingBlankLength(line), tokens_);
            if (tokens_.empty()) continue;
            const CommandWord word = commandWord(line, tokens_);
            const ScriptSpan span{l, static_cast<int>(word.begin), static_cast<int>(word.name.size())};
            const CommandInfo* known = commands_->find(word.name);
            if (!known) {
                add("unknown-command", base, span, [&](Message& m) {
                    m << "命令 ";
                    m.gbk(word.name) << " 不在所选引擎的命令表中";
                });
                continue;
            }
            const SectionKind section = info.section;
            const bool inIf = section == SectionKind::If;
            if ((inIf && known->kind == CommandKind::Action) ||
                (!inIf && known->kind == CommandKind::Condition))
                add("wrong-section", base, span, [&](Message& m) {
                    if (inIf) {
                        m << "动作命令 ";
                        m.gbk(word.name) << " 写在了条件段 #IF 中";
                    } else {
                        m << "条件命令 ";
                        m.gbk(word.name) << " 写在了动作段 " << sectionName(section) << " 中";
                    }
                });
            const int args = commandArgumentCount(line, tokens_, word);
            if (known->minArgs >= 0 &&
                (args < known->minArgs || (known->maxArgs >= 0 && args > known->maxArgs)))
                add("argument-count", base, span, [&](Message& m) {
                    m << "命令 ";
                    m.gbk(word.name) << " 需要 " << argumentRange(known->minArgs, known->maxArgs)
                                     << "参数，这里有 ";
                    m.number(args) << " 个";
                });
        }
    }

    // The segments heading the copied blocks that hold segment index. The engine copies from the
    // called label's first segment to the first line starting with "}", so a block holds every
    // segment up to the one with that line.
    const std::vector<int>& copiedHeadsCovering(int index) {
        coveringHeads_.clear();
        const std::vector<std::string>& copied = scope_.copiedBlocks();
        if (copied.empty()) return coveringHeads_;
        if (closeBefore_.empty()) {
            std::unordered_map<std::string_view, int> firstOf;
            for (const std::string& head : copied) firstOf.emplace(head, -1);
            closeBefore_.assign(static_cast<size_t>(model_.segmentCount()), -1);
            int lastClose = -1;
            for (int k = 0; k < model_.segmentCount(); ++k) {
                const ScriptSegment& seg = model_.segment(k);
                closeBefore_[static_cast<size_t>(k)] = lastClose;
                const auto it = firstOf.find(seg.key);
                if (it != firstOf.end() && it->second < 0) {
                    it->second = k;
                    headSegments_.push_back(k);
                }
                for (int l = 0; l < seg.lineCount; ++l)
                    if (seg.lines[static_cast<size_t>(l)].kind == LineKind::Brace &&
                        classifyLine(seg.line(l)).kind == LineClass::CloseBrace)
                        lastClose = k;
            }
        }
        const int from = closeBefore_[static_cast<size_t>(index)];
        for (auto it = std::upper_bound(headSegments_.begin(), headSegments_.end(), index);
             it != headSegments_.begin() && *(it - 1) > from; --it)
            coveringHeads_.push_back(*(it - 1));
        return coveringHeads_;
    }

    bool numberedUse(std::string_view key) const {
        const GbkText family = numberedFamilyKey(key);
        return !family.empty() && (model_.referenceCount(family) > 0 || scope_.uses(family));
    }

    bool defined(std::string_view key) const {
        return model_.definitionCount(key) > 0 || handledByEngine(key) || scope_.defines(key);
    }

    // How often the label of segment index is defined in its own called block ("[@name] { ...
    // }"); the blocks' heads and the segments outside every block count as one scope. Blocks are found once,
    // and only for a file with duplicates.
    int definitionsInBlock(int index) {
        if (blockOf_.empty()) {
            blockOf_.assign(static_cast<size_t>(model_.segmentCount()), -1);
            int open = -1;
            for (int k = 0; k < model_.segmentCount(); ++k) {
                const ScriptSegment& seg = model_.segment(k);
                int blockHere = open;
                for (int l = 0; l < seg.lineCount; ++l) {
                    if (seg.lines[static_cast<size_t>(l)].kind != LineKind::Brace) continue;
                    const LineClass c = classifyLine(seg.line(l)).kind;
                    if (c == LineClass::OpenBrace && open < 0) open = blockHere = k;
                    else if (c == LineClass::CloseBrace) open = -1;
                }
                // A block's head is what a #CALL looks for in the whole file: it shares the file's
                // scope with the labels outside every block.
                blockOf_[static_cast<size_t>(k)] = blockHere == k ? -1 : blockHere;
            }
        }
        const GbkText& key = model_.segment(index).key;
        const int block = blockOf_[static_cast<size_t>(index)];
        int count = 0;
        for (int k = 0; k < model_.segmentCount(); ++k)
            if (blockOf_[static_cast<size_t>(k)] == block && model_.segment(k).key == key) ++count;
        return count;
    }

    // A problem of the current segment; its message lies in messages_.
    struct Pending {
        std::string_view code;
        Severity severity;
        int line, column, length;
        uint32_t messageBegin, messageLength;
    };

    static bool before(const Pending& a, const Pending& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    }

    std::string_view segmentLine(int rel) const { return seg_->line(rel); }

    static bool names(const std::vector<std::string>& codes, std::string_view code) {
        return codes.empty() || std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    // Character columns counted on from the last one asked for on the same line, so a line of a
    // hundred thousand buttons costs one walk, not one walk per button.
    int columnOf(int line, std::string_view text, int byteOffset) {
        const size_t want = std::min(text.size(), static_cast<size_t>(std::max(0, byteOffset)));
        if (line != columnLine_ || text.data() != columnText_ || want < columnByte_) {
            columnLine_ = line;
            columnText_ = text.data();
            columnByte_ = 0;
            column_ = 0;
        }
        while (columnByte_ < want) {
            columnByte_ += charLength(text, columnByte_);
            ++column_;
        }
        return column_;
    }

    // The message is built only for a problem that is not silenced.
    template <typename Build>
    void add(std::string_view code, int base, const ScriptSpan& span, Build build) {
        const int line = base + span.line;
        for (const auto& codes : fileWide_)
            if (names(codes, code)) return;
        for (const auto& [l, codes] : suppressed_)
            if (l == line && names(codes, code)) return;
        const std::string_view text = segmentLine(span.line);
        Pending& p = pending_.emplace_back();
        p.code = code;
        p.severity = defaultSeverity(code);
        p.line = line;
        p.column = columnOf(line, text, span.offset);
        p.length = columnOf(line, text, span.offset + span.length) - p.column;
        const size_t begin = messages_.size();
        Message m(messages_);
        build(m);
        p.messageBegin = static_cast<uint32_t>(begin);
        p.messageLength = static_cast<uint32_t>(messages_.size() - begin);
    }

    const ScriptModel& model_;
    const LabelScope& scope_;
    const CommandCatalog* commands_;  // null when the checks know no command
    ProblemSink& sink_;
    std::vector<LineToken> tokens_;
    const ScriptSegment* seg_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<int> blockOf_;
    std::vector<int> closeBefore_;   // per segment: the last earlier segment with a "}" line, or -1
    std::vector<int> headSegments_;  // of the copied blocks, ascending
    std::vector<int> coveringHeads_;
    std::string lacking_;  // the NPC without the label a copied block names
    int columnLine_ = -1;
    const char* columnText_ = nullptr;
    size_t columnByte_ = 0;
    int column_ = 0;
    std::string messages_;
    std::vector<std::vector<std::string>> fileWide_;
    std::vector<std::pair<int, std::vector<std::string>>> suppressed_;
};

// Keeps every problem as a Diagnostic, for the views that hold on to them.
class DiagnosticList : public ProblemSink {
public:
    void add(const ProblemView& p) override {
        Diagnostic& d = list.emplace_back();
        d.code = p.code;
        d.severity = p.severity;
        d.line = p.line;
        d.column = p.column;
        d.length = p.length;
        d.message = p.message;
    }
    std::vector<Diagnostic> list;
};

void diagnoseRange(const ScriptModel& model, int begin, int end, const LabelScope& scope,
                   const CommandCatalog* commands, ProblemSink& sink) {
    Collector collector(model, scope, commands, sink);
    for (int i = begin; i < end; ++i) collector.segment(i);
}

}  // namespace

std::string_view severityName(Severity s) {
    switch (s) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "error";
}

Severity defaultSeverity(std::string_view code) {
    if (code == "unknown-command" || code == "wrong-section" || code == "argument-count")
        return Severity::Warning;
    // The server data checks (server/server_checks.h): the engine skips or ignores such a name.
    if (code == "unknown-item" || code == "unknown-monster" || code == "unknown-map" ||
        code == "unknown-magic" || code == "broken-map-link")
        return Severity::Warning;
    if (code == "unused-label" || code == "not-gbk") return Severity::Note;
    if (code == "unread-variable") return Severity::Note;
    if (code == "unwritten-variable" || code == "undeclared-variable" || code == "variable-out-of-range" ||
        code == "shared-variable")
        return Severity::Warning;
    return Severity::Error;
}

std::vector<Diagnostic> diagnoseScript(const ScriptModel& model, const LabelScope& scope,
                                       const CommandCatalog* commands) {
    return diagnoseSegments(model, 0, model.segmentCount(), scope, commands);
}

void diagnoseScript(const ScriptModel& model, const LabelScope& scope, ProblemSink& sink,
                    const CommandCatalog* commands) {
    diagnoseRange(model, 0, model.segmentCount(), scope, commands, sink);
}

std::vector<Diagnostic> diagnoseSegments(const ScriptModel& model, int first, int count,
                                         const LabelScope& scope, const CommandCatalog* commands) {
    const int begin = std::max(0, first);
    const int end = std::min(model.segmentCount(), first + std::max(0, count));
    // At most a few problems per label, reference, call and finding: one allocation up front
    // instead of a dozen copies of a growing list.
    size_t most = 0;
    for (int i = begin; i < end; ++i) {
        const ScriptSegment& seg = model.segment(i);
        most += 2 + seg.refs.size() + seg.calls().size() + seg.findings.size();
    }
    DiagnosticList sink;
    sink.list.reserve(most);
    diagnoseRange(model, begin, end, scope, commands, sink);
    return std::move(sink.list);
}

Diagnostic notGbkDiagnostic(std::string_view encoding) {
    Diagnostic d;
    d.code = "not-gbk";
    d.severity = Severity::Note;
    d.message = "文件不是 GBK 编码(按 " + std::string(encoding) + " 读取)，服务端会按 GBK 读它";
    return d;
}

Diagnostic binaryFileDiagnostic() {
    Diagnostic d;
    d.code = "not-gbk";
    d.severity = Severity::Note;
    d.message = "文件含有 NUL 字节，不是文本脚本，没有检查";
    return d;
}

Diagnostic missingFileDiagnostic(int line, int column, int length, std::string_view pathUtf8) {
    Diagnostic d;
    d.code = "missing-file";
    d.severity = Severity::Error;
    d.line = line;
    d.column = column;
    d.length = length;
    d.message = "找不到文件 " + std::string(pathUtf8);
    return d;
}

}  // namespace ms
