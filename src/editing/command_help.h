#pragma once
// Help texts of commands and finding the command a line or a tree item names. Pure functions;
// any text is valid input and "none" is record number 0.
#include <string_view>

#include "common/gbk_text.h"

namespace ms {

class CommandTable;
struct CommandRecord;

// "首拼:" initials "\r\n中文:" chineseName, then, for a record with a known signature, the
// "\r\n用法:" line, then "\r\n解释:" explanation, or "\r\n无参数" when the explanation is empty.
// Used for editor clicks and popup items.
GbkText helpText(const CommandRecord& record);
// The same, always with the "\r\n解释:" line (the command tree's form).
GbkText helpTextWithExplanation(const CommandRecord& record);
// The help of the command opening a line while the caret stands at byte caret of it: as helpText,
// with the parameter the caret is on marked 【】 in the usage line and named on a "\r\n当前参数:"
// line (a surplus argument is named as such). Without a known signature it is helpText.
GbkText helpTextAtCaret(const CommandRecord& record, std::string_view line, size_t caret);

// "keyword param(type) [param(type)] param(type)..." with parameter `current` (-1: none) in 【】;
// empty when the record has no known signature.
GbkText usageText(const CommandRecord& record, int current = -1);

// The record of the command that opens a line (GBK, with or without its line end): leading
// blanks and a leading "H." are skipped, the word runs to the first space, and the first record
// whose keyword, or else whose chineseName, equals it exactly wins. 0 when none does.
int commandOfLine(const CommandTable& table, std::string_view lineText);

// The last record whose chineseName equals name exactly (a tree item's text); 0 when none
// or when name is empty.
int commandOfTreeItem(const CommandTable& table, std::string_view name);

}  // namespace ms
