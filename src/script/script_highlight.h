#pragma once
// Colours of the script around the view: known command words inside command sections (#IF,
// #ACT, #ELSEACT) and the dialog text of blocks opened by #SAY, #ELSESAY or a label line. Pure
// functions over the window's lines returning runs in editor terms (0-based lines, UTF-8
// lengths); every run ends on a character boundary. Lines outside the window get no runs.
#include <vector>

#include "editing/editor_numbers.h"
#include "script/command_word_set.h"
#include "script/refresh_window.h"

namespace ms {

// A run from the start of an editor line over length UTF-8 bytes. The length may reach one
// byte past the line's text (into its line end); the caller clamps it to the document.
struct LineStyleRun {
    int line = 0;
    long length = 0;
    int style = 0;

    bool operator==(const LineStyleRun&) const = default;
};

// A dialog block: from the start of firstLine to the end of lastLine (line ends in between
// included), plus the first byte after lastLine's end when plusOne is set.
struct BlockStyleRun {
    int firstLine = 0;
    int lastLine = 0;
    bool plusOne = false;

    bool operator==(const BlockStyleRun&) const = default;
};

// Command words: the section state starts at "none" on the window's first line, so a command
// whose #IF/#ACT lies above the window stays plain. A run covers the leading blanks, an "H."
// prefix, the word and the character after it.
std::vector<LineStyleRun> commandWordRuns(const std::vector<WindowLine>& lines, int firstWindowLine,
                                          const CommandWordSet& words);

// Dialog blocks: the lines after an opener up to the next marker or label; a block still open
// on the window's last line runs to the end of the line after the window, plus one byte.
std::vector<BlockStyleRun> dialogBlockRuns(const std::vector<WindowLine>& lines, int firstWindowLine);

}  // namespace ms
