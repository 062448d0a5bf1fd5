#pragma once
// ScriptConverter: the whole-script operations of the toolbar, as pure functions of a GBK script
// text and the command table. They change only what they are for:
//  - convertCommands: inside #IF/#ACT/#ELSEACT sections, the first word of each command line
//    (after blanks and an "H." prefix) is looked up, without regard to ASCII letter case, in one
//    name list of the table and replaced by the same record's name in the other list, spelled as
//    the table spells it; every other byte stays as it is;
//  - tidy: trims label, marker and command lines and turns the runs of spaces and tabs inside
//    command lines into one space; dialog text and data lines keep every byte. It also collects
//    the labels with their editor line numbers.
// Lines end as the editor ends them (CR LF, a lone LF or a lone CR), and each line keeps its own
// line end. lineCount (the editor's) only paces tick, called once every lineCount / 100 lines.
// Any byte sequence is accepted; 0x1A (Ctrl-Z) and NUL are ordinary bytes.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "common/gbk_text.h"
#include "script/word_index.h"

namespace ms {

enum class ConvertDirection { ToEnglish, ToChinese };

using ProgressTick = std::function<void()>;

struct ScriptLabel {
    GbkText label;  // the label line, trimmed, e.g. "[@main]"
    int line = 0;   // 0-based editor line of the label in the tidied text
};

struct TidyResult {
    GbkText text;
    std::vector<ScriptLabel> labels;  // in document order
};

// The editor's line count: one more than the number of line ends, where CR LF, a lone CR and a
// lone LF each end one line. An empty text has one line.
size_t countEditorLines(std::string_view text);

class ScriptConverter {
public:
    // Builds the word indexes of both directions once; the converter keeps its own copy of the
    // names, so the table may change or go away afterwards.
    explicit ScriptConverter(const CommandTable& table);

    // convertedLines, when given, receives the number of command lines whose word was replaced.
    GbkText convertCommands(std::string_view text, size_t lineCount, ConvertDirection direction,
                            const ProgressTick& tick = {}, size_t* convertedLines = nullptr) const;

    static TidyResult tidy(std::string_view text, size_t lineCount, const ProgressTick& tick = {});

private:
    struct Side {
        std::vector<GbkText> targets;  // by record, 0-based
        WordIndex sources;
    };
    Side toEnglish_;
    Side toChinese_;
};

// One-off forms for callers that convert a single text with a table.
GbkText convertCommands(std::string_view text, size_t lineCount, const CommandTable& table,
                        ConvertDirection direction, const ProgressTick& tick = {});
inline TidyResult tidy(std::string_view text, size_t lineCount, const ProgressTick& tick = {}) {
    return ScriptConverter::tidy(text, lineCount, tick);
}

}  // namespace ms
