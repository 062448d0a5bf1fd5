#pragma once
// What one script line is, read the way the engines' script loaders read it: the line is taken
// without its leading and trailing blanks (space, tab, full-width space); ";" and "/" start a
// comment; "[@" and "[~@" start a label, any other "[" an item list header such as "[goods]";
// a section marker is "#IF", "#ACT", "#SAY", "#ELSEACT", "#ELSESAY" or "#OR" as the line's first
// word, in any letter case; "#CALL..." calls a file; "{" and "}" open and close a called block.
// Every other "#" line is a directive that opens no section. The model, the converter, the
// highlighter, the preview and the refresh pass all ask this one reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ms {

enum class LineClass : uint8_t {
    Blank,
    Comment,
    Label,
    Header,  // "[goods]" and other bracketed lines that are not labels
    If,
    Act,
    Say,
    ElseAct,
    ElseSay,
    Or,
    Call,       // "#CALL" and "#CALLX"
    Include,    // "#INCLUDE"
    Directive,  // any other "#" line
    OpenBrace,
    CloseBrace,
    Other  // a command or dialog text, depending on the section
};

struct ClassifiedLine {
    LineClass kind = LineClass::Blank;
    size_t begin = 0;  // bounds of the line without its leading and trailing blanks
    size_t end = 0;
    std::string_view trimmed(std::string_view line) const { return line.substr(begin, end - begin); }
};

ClassifiedLine classifyLine(std::string_view line);

// Bytes of blanks (space, tab, full-width space A1 A1) at the start of s.
size_t leadingBlankLength(std::string_view s);

inline bool opensCommands(LineClass c) {
    return c == LineClass::If || c == LineClass::Act || c == LineClass::ElseAct || c == LineClass::Or;
}
inline bool opensDialog(LineClass c) {
    return c == LineClass::Say || c == LineClass::ElseSay || c == LineClass::Label;
}
inline bool isSectionMarker(LineClass c) {
    return c == LineClass::If || c == LineClass::Act || c == LineClass::Say || c == LineClass::ElseAct ||
           c == LineClass::ElseSay || c == LineClass::Or;
}

}  // namespace ms
