#include "script/script_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/line_classifier.h"

namespace ms {

namespace {

// Lines of the text as the conversions split it: each ends at an LF, a CR right before that LF
// goes with it, a lone CR stays in its line, and the text after the last LF is the last line
// (so there is always at least one, and a final LF leaves an empty last line).
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : text_(text) {}
    bool more() const { return !done_; }
    std::string_view next() {
        const char* start = text_.data() + pos_;
        size_t left = text_.size() - pos_;
        const void* lf = left ? std::memchr(start, '\n', left) : nullptr;
        if (!lf) {
            done_ = true;
            pos_ = text_.size();
            return {start, left};
        }
        size_t len = static_cast<const char*>(lf) - start;
        pos_ += len + 1;
        if (len && start[len - 1] == '\r') --len;
        return {start, len};
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool done_ = false;
};

// Counts lines and calls tick at every step-th line; a step of 0 never ticks.
class Progress {
public:
    Progress(size_t lineCount, const ProgressTick& tick)
        : step_(lineCount / 100),
          tick_(tick) {}
    void beforeLine() {
        if (++counter_ == step_) {
            counter_ = 0;
            if (tick_) tick_();
        }
    }

private:
    size_t step_;
    size_t counter_ = 0;
    const ProgressTick& tick_;
};

// More lines than a text of this length can hold in the editor would only add empty lines that
// were never in the document.
size_t boundedLineCount(std::string_view text, size_t lineCount) {
    return std::min(lineCount, text.size() + 1);
}

// Appends line with ASCII a-z made upper case; a byte of 0x80 or more and the byte after it are
// copied as they are. With tabsToSpaces every tab byte becomes a space.
void appendUpper(std::string& out, std::string_view line, bool tabsToSpaces) {
    size_t o = out.size();
    out.resize(o + line.size());
    char* d = out.data() + o;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0x80) {
            d[i] = static_cast<char>(c);
            if (i + 1 < n) {
                ++i;
                unsigned char t = static_cast<unsigned char>(line[i]);
                d[i] = static_cast<char>(tabsToSpaces && t == '\t' ? ' ' : t);
            }
            continue;
        }
        if (static_cast<unsigned>(c - 'a') < 26u) c = static_cast<unsigned char>(c - 32);
        else if (tabsToSpaces && c == '\t') c = ' ';
        d[i] = static_cast<char>(c);
    }
}

inline bool startsWith2(std::string_view s, char a, char b) {
    return s.size() >= 2 && s[0] == a && s[1] == b;
}

// 0-based index of the first ASCII space that begins a character, or npos.
size_t firstSpaceAtCharStart(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ') return i;
        i += (c >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

enum class LineKind { Other, OpensSay, OpensCommands };

// Section markers as the shared line classifier reads them.
LineKind markerAsRead(std::string_view line) {
    const LineClass c = classifyLine(line).kind;
    if (opensDialog(c)) return LineKind::OpensSay;
    if (opensCommands(c)) return LineKind::OpensCommands;
    return LineKind::Other;
}

}  // namespace

size_t countEditorLines(std::string_view text) {
    size_t ends = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\n') {
            ++ends;
        } else if (c == '\r') {
            ++ends;
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        }
    }
    return ends + 1;
}

ScriptConverter::ScriptConverter(const CommandTable& table) {
    std::vector<std::string_view> keywords, names;
    keywords.reserve(table.records().size());
    names.reserve(table.records().size());
    for (const CommandRecord& r : table.records()) {
        keywords.push_back(r.keyword);
        names.push_back(r.chineseName);
        toEnglish_.targets.push_back(r.keyword);
        toChinese_.targets.push_back(r.chineseName);
    }
    toEnglish_.sources = WordIndex(names);
    toChinese_.sources = WordIndex(keywords);
}

GbkText ScriptConverter::convertCommands(std::string_view text, size_t lineCount, ConvertDirection direction,
                                         const ProgressTick& tick, size_t* convertedLines) const {
    const Side& side = direction == ConvertDirection::ToEnglish ? toEnglish_ : toChinese_;
    const size_t n = boundedLineCount(text, lineCount);
    Progress progress(n, tick);
    LineReader reader(text);
    GbkText out;
    out.reserve(text.size() + text.size() / 4 + 64);
    GbkText rest;  // scratch for the tail of a converted line
    bool inside = false;
    size_t converted = 0;

    for (size_t i = 0; i < n || reader.more(); ++i) {
        progress.beforeLine();
        std::string_view raw = reader.more() ? reader.next() : std::string_view{};
        if (i) out.append("\r\n", 2);
        const size_t o = out.size();
        appendUpper(out, raw, false);
        std::string_view line(out.data() + o, out.size() - o);
        if (line.empty()) continue;

        const size_t blanks = leadingBlankBytes(line);
        std::string_view b = line.substr(blanks);
        LineKind kind = markerAsRead(line);
        if (kind != LineKind::Other) {
            inside = kind == LineKind::OpensCommands;
            continue;
        }
        if (!inside) continue;

        // A command line: the word runs up to the first space of the line as read. The space's
        // position is measured in the line with its leading blanks, the word and the rest are
        // cut from the line without them; for a line at the first column the two agree.
        const bool hPrefix = startsWith2(line, 'H', '.');
        const size_t space = firstSpaceAtCharStart(line);
        std::string_view word, tail;
        if (space != std::string_view::npos) {
            const size_t s = space + 1;  // 1-based
            if (!hPrefix) word = b.substr(0, std::min(s - 1, b.size()));
            else word = b.substr(std::min<size_t>(2, b.size()), s - 3);
            const size_t restCount = b.size() + 1 > s ? b.size() + 1 - s : 0;
            tail = b.substr(b.size() - restCount);
        } else {
            std::string_view w = hPrefix ? b.substr(2) : b;
            word = w.substr(0, lengthWithoutTrailingBlanks(w));
        }
        // An empty word is never a command: matching it against an empty name in the table
        // would glue a keyword onto an indented line.
        if (word.empty()) continue;
        const int j = side.sources.find(word);
        if (j < 0) continue;
        rest.assign(tail);
        out.resize(o);
        if (hPrefix) out.append("H.", 2);
        out.append(side.targets[static_cast<size_t>(j)]);
        out.append(rest);
        ++converted;
    }
    if (convertedLines) *convertedLines = converted;
    return out;
}

TidyResult ScriptConverter::tidy(std::string_view text, size_t lineCount, const ProgressTick& tick) {
    const size_t n = boundedLineCount(text, lineCount);
    Progress progress(n, tick);
    LineReader reader(text);
    TidyResult result;
    GbkText& out = result.text;
    out.reserve(text.size() + text.size() / 8 + 64);
    bool inside = false;
    // Lone CRs stay inside their lines but end lines in the editor; labels carry editor lines.
    size_t loneCrs = 0;

    for (size_t i = 0; i < n || reader.more(); ++i) {
        progress.beforeLine();
        std::string_view raw = reader.more() ? reader.next() : std::string_view{};
        if (i) out.append("\r\n", 2);
        const size_t o = out.size();
        appendUpper(out, raw, true);
        const size_t editorLine = i + loneCrs;
        loneCrs += static_cast<size_t>(std::count(raw.begin(), raw.end(), '\r'));

        // Trim in place: move the kept middle of the line to its start.
        std::string_view line(out.data() + o, out.size() - o);
        const size_t lead = leadingBlankBytes(line);
        const size_t keep = lead + lengthWithoutTrailingBlanks(line.substr(lead));
        if (keep == lead) {
            out.resize(o);
            continue;
        }
        if (lead) std::memmove(out.data() + o, out.data() + o + lead, keep - lead);
        out.resize(o + keep - lead);
        std::string_view t(out.data() + o, out.size() - o);

        const LineClass marker = classifyLine(t).kind;
        if (marker == LineClass::Label) {
            result.labels.push_back({GbkText(t), static_cast<int>(std::min<size_t>(editorLine, INT32_MAX))});
            inside = false;
        } else if (opensDialog(marker)) {
            inside = false;
        } else if (opensCommands(marker)) {
            inside = true;
        } else if (inside) {
            // Runs of spaces become one space; the line has no blank at either end already.
            char* d = out.data() + o;
            const size_t len = t.size();
            size_t w = 0;
            bool pending = false;
            for (size_t r = 0; r < len;) {
                unsigned char c = static_cast<unsigned char>(d[r]);
                if (c == ' ') {
                    pending = w > 0;
                    ++r;
                    continue;
                }
                if (pending) {
                    d[w++] = ' ';
                    pending = false;
                }
                d[w++] = static_cast<char>(c);
                if (c >= 0x80 && r + 1 < len) d[w++] = d[r + 1], r += 2;
                else ++r;
            }
            out.resize(o + w);
        }
    }
    return result;
}

GbkText convertCommands(std::string_view text, size_t lineCount, const CommandTable& table,
                        ConvertDirection direction, const ProgressTick& tick) {
    return ScriptConverter(table).convertCommands(text, lineCount, direction, tick);
}

}  // namespace ms
