#include "script/script_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/line_classifier.h"

namespace ms {

namespace {

// One line of the text and the bytes that end it: CR LF, a lone LF or a lone CR, as the editor
// ends lines, or nothing for the last line. Joining every line with its end gives the text back.
struct TextLine {
    std::string_view text;
    std::string_view end;
};

class LineReader {
public:
    explicit LineReader(std::string_view text)
        : text_(text) {}
    bool more() const { return !done_; }
    TextLine next() {
        const size_t start = pos_;
        const size_t n = text_.size();
        size_t i = start;
        while (i < n && text_[i] != '\n' && text_[i] != '\r') ++i;
        if (i == n) {
            done_ = true;
            pos_ = n;
            return {text_.substr(start), {}};
        }
        const size_t endLength = (text_[i] == '\r' && i + 1 < n && text_[i + 1] == '\n') ? 2 : 1;
        pos_ = i + endLength;
        return {text_.substr(start, i - start), text_.substr(i, endLength)};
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

// The engines read markers and command words without regard to letter case, so the converter
// recognises them in an upper-cased copy; the copy has the same byte offsets as the line.
void upperInto(std::string& out, std::string_view line) {
    out.assign(line);
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 0x80) {
            ++i;  // a trail byte may look like a letter
            continue;
        }
        if (static_cast<unsigned>(c - 'a') < 26u) out[i] = static_cast<char>(c - 32);
    }
}

inline bool startsWith2(std::string_view s, char a, char b) {
    return s.size() >= 2 && s[0] == a && s[1] == b;
}

// 0-based index of the first space or tab that begins a character, or the length.
size_t wordEnd(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t') return i;
        i += (c >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    }
    return s.size();
}

// Tidy's blanks: the script's blanks (space, full-width space) and the tab, which the engines
// also take for a separator.
bool isLayoutBlankAt(std::string_view s, size_t i) { return s[i] == '\t' || isBlankAt(s, i); }

size_t layoutBlankBytes(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isLayoutBlankAt(s, i)) i += (s[i] == ' ' || s[i] == '\t') ? 1 : 2;
    return i;
}

size_t lengthWithoutLayoutBlanks(std::string_view s) {
    size_t keep = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = charLength(s, i);
        if (!isLayoutBlankAt(s, i)) keep = i + len;
        i += len;
    }
    return keep;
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
    // The words are found in upper-cased lines, so they are indexed upper-cased; the targets
    // keep the table's own spelling.
    std::vector<std::string> upperKeywords, upperNames;
    upperKeywords.reserve(table.records().size());
    upperNames.reserve(table.records().size());
    // A name holding a line break (a damaged command set) would split the line it is written
    // into: it is never written.
    auto usable = [](const std::string& name) {
        return name.find_first_of("\r\n") == std::string::npos ? name : std::string();
    };
    for (const CommandRecord& r : table.records()) {
        upperInto(upperKeywords.emplace_back(), r.keyword);
        upperInto(upperNames.emplace_back(), r.chineseName);
        toEnglish_.targets.push_back(usable(r.keyword));
        toChinese_.targets.push_back(usable(r.chineseName));
    }
    toEnglish_.sources = WordIndex(std::vector<std::string_view>(upperNames.begin(), upperNames.end()));
    toChinese_.sources = WordIndex(std::vector<std::string_view>(upperKeywords.begin(), upperKeywords.end()));
}

GbkText ScriptConverter::convertCommands(std::string_view text, size_t lineCount, ConvertDirection direction,
                                         const ProgressTick& tick, size_t* convertedLines) const {
    const Side& side = direction == ConvertDirection::ToEnglish ? toEnglish_ : toChinese_;
    Progress progress(lineCount, tick);
    LineReader reader(text);
    GbkText out;
    out.reserve(text.size() + text.size() / 4 + 64);
    std::string upper;  // the line upper-cased, for recognising
    bool inside = false;
    size_t converted = 0;

    while (reader.more()) {
        progress.beforeLine();
        const TextLine line = reader.next();
        const size_t o = out.size();
        out.append(line.text);
        out.append(line.end);
        if (line.text.empty()) continue;
        // Sections as the engines read them; a bracketed header that is not a label ([goods])
        // starts data that is no command. A #CALL line's word is a command word of the table.
        const LineClass kind = classifyLine(line.text).kind;
        if (opensCommands(kind) || opensDialog(kind) || kind == LineClass::Header) {
            inside = opensCommands(kind);
            continue;
        }
        if (!inside || (kind != LineClass::Other && kind != LineClass::Call)) continue;
        upperInto(upper, line.text);
        const size_t blanks = layoutBlankBytes(upper);
        const std::string_view b = std::string_view(upper).substr(blanks);

        // A command line: the word, after the blanks and an "H." prefix, runs to the first
        // space or tab. Only the word changes; every other byte stays as it was.
        const size_t wordStart = blanks + (startsWith2(b, 'H', '.') ? 2 : 0);
        const std::string_view word =
            std::string_view(upper).substr(wordStart, wordEnd(b.substr(wordStart - blanks)));
        // An empty word is never a command: matching it against an empty name in the table
        // would glue a keyword onto an indented line.
        if (word.empty()) continue;
        const int j = side.sources.find(word);
        if (j < 0) continue;
        const std::string& target = side.targets[static_cast<size_t>(j)];
        // A record without a name on the other side has nothing to put there: the word stays.
        if (target.empty() || line.text.substr(wordStart, word.size()) == target) continue;
        out.resize(o);
        out.append(line.text.substr(0, wordStart));
        out.append(target);
        out.append(line.text.substr(wordStart + word.size()));
        out.append(line.end);
        ++converted;
    }
    if (convertedLines) *convertedLines = converted;
    return out;
}

TidyResult ScriptConverter::tidy(std::string_view text, size_t lineCount, const ProgressTick& tick) {
    Progress progress(lineCount, tick);
    LineReader reader(text);
    TidyResult result;
    GbkText& out = result.text;
    out.reserve(text.size() + 64);
    std::string upper;
    bool inside = false;

    for (size_t editorLine = 0; reader.more(); ++editorLine) {
        progress.beforeLine();
        const TextLine line = reader.next();
        upperInto(upper, line.text);
        const size_t lead = layoutBlankBytes(upper);
        const size_t keep = lead + lengthWithoutLayoutBlanks(std::string_view(upper).substr(lead));
        const std::string_view t = std::string_view(upper).substr(lead, keep - lead);
        const std::string_view trimmed = line.text.substr(lead, keep - lead);

        // Tidy lays out what the engine reads as structure and commands; dialog text the
        // players read, comments and data lines ([goods] and the like) keep every byte.
        const LineClass marker = classifyLine(t).kind;
        bool layout = true;
        if (marker == LineClass::Label) {
            result.labels.push_back(
                {GbkText(trimmed), static_cast<int>(std::min<size_t>(editorLine, INT32_MAX))});
            inside = false;
        } else if (opensDialog(marker)) {
            inside = false;
        } else if (opensCommands(marker)) {
            inside = true;
        } else if (marker == LineClass::Header) {
            inside = false;
            layout = false;
        } else if (!inside || marker == LineClass::Comment) {
            layout = false;
        }
        // A line emptied between a lone CR and an LF would join the two into one CR LF line end.
        if (t.empty() && !out.empty() && out.back() == '\r' && line.end.starts_with('\n')) layout = false;
        if (!layout) {
            out.append(line.text);
            out.append(line.end);
            continue;
        }
        if (!inside || t.empty() || t[0] == '#') {
            out.append(trimmed);
            out.append(line.end);
            continue;
        }
        // A command line: tabs are separators like spaces, and a run of them becomes one
        // space; the line has no blank at either end already.
        bool pending = false;
        for (size_t r = 0; r < trimmed.size();) {
            const unsigned char c = static_cast<unsigned char>(trimmed[r]);
            if (c == ' ' || c == '\t') {
                pending = true;
                ++r;
                continue;
            }
            if (pending) {
                out.push_back(' ');
                pending = false;
            }
            const size_t len = charLength(trimmed, r);
            out.append(trimmed.substr(r, len));
            r += len;
        }
        out.append(line.end);
    }
    return result;
}

GbkText convertCommands(std::string_view text, size_t lineCount, const CommandTable& table,
                        ConvertDirection direction, const ProgressTick& tick) {
    return ScriptConverter(table).convertCommands(text, lineCount, direction, tick);
}

}  // namespace ms
