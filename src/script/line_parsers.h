#pragma once
// Readers of one script line, shared by the model (which turns them into labels, references and
// calls) and the checks (which hold the words against a command table). Each takes the line's
// bytes and answers in byte offsets of that line; none knows any command table.
#include <cstddef>
#include <string_view>
#include <vector>

namespace ms {

struct LineToken {
    size_t begin = 0;
    size_t length = 0;
};

// Splits a command line at spaces and tabs outside double quotes, from byte `from` on, as the
// engines' condition and action readers cut their parameters.
void splitCommandLine(std::string_view line, size_t from, std::vector<LineToken>& out);

// The command of a split command line: "NOT word", "H.word" (a hero's or master's command) and
// "!word" (a negated condition) are read off the word.
struct CommandWord {
    size_t token = 0;         // index of the word's token
    size_t begin = 0;         // where the word starts, prefix and "!" excluded
    std::string_view name;    // the word as written
    std::string_view prefix;  // "H" of "H.checklevel"; empty when none
    bool negated = false;
};
// tokens must not be empty.
CommandWord commandWord(std::string_view line, const std::vector<LineToken>& tokens);
// The arguments the command is given: a note after ";" lands in parameters the engine reads and
// the command never uses, so it is no argument.
int commandArgumentCount(std::string_view line, const std::vector<LineToken>& tokens,
                         const CommandWord& word);

// A "#CALL [path] @label" line (blanks already trimmed off both ends).
struct CallLine {
    bool extended = false;   // #CALLX
    bool bracketed = false;  // the path stands between "[" and "]"
    size_t pathBegin = 0;    // the path, blanks trimmed; the whole line when not bracketed
    size_t pathLength = 0;
    size_t labelBegin = 0;  // the "@label" after it; labelLength 0 when none
    size_t labelLength = 0;
};
CallLine readCallLine(std::string_view t, std::vector<LineToken>& scratch);

// The ">" closing the tag whose text starts at from, or npos: a variable "<$...>" inside a tag
// ("<ImgEx:1|<$STR(S1)>/@x>") is filled in before the tag is read and closes only itself.
size_t tagClose(std::string_view line, size_t from, size_t end);

// What the text between a tag's "<" and ">" leads to.
struct TagTarget {
    enum Kind {
        None,     // a variable, a colour tag, a "<text/@>" that goes nowhere on purpose, a move
        Missing,  // a button without a label: "<text/>", "<text/@@>"
        Label     // a label: inner.substr(begin, length) is the "@label" as far as it is known
    } kind = None;
    size_t begin = 0;
    size_t length = 0;
};
// buttonsOnly: for a tag kept in a command's argument ("MOV S1 <OK/@x>"), where only a tag with a
// label is taken for a button.
TagTarget tagTarget(std::string_view inner, bool buttonsOnly);

// What of a reference is known before the script runs: a label held in a variable
// ("@<$STR(S1)>") is not, parameters filled from one ("@x(<$STR(S1)>)") leave "@x"; trailing
// blanks are no part of it. Empty when nothing is.
std::string_view knownReference(std::string_view target);

}  // namespace ms
