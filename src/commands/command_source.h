#pragma once
// CommandSource: the readable form of a command set, a UTF-8 table (header line first) with the
// columns initials, keyword, chineseName, explanation and the optional kind and signature
// (command_signature.h gives the signature's form). readCommandSource
// accepts a table only when every row can be stored and looked up; otherwise it keeps no rows and
// names the first bad line. Nothing here throws.
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"

namespace ms {

inline constexpr std::string_view kCommandSourceHeader =
    "initials\tkeyword\tchineseName\texplanation\tkind\tsignature";

struct CommandSourceRow {
    CommandRecord record;  // texts in GBK, as the data file holds them (signature included)
    std::string kind;      // "", "condition", "action" or "both" (record.kind holds the same)
    int line = 0;          // 1-based line of the source table (0 when read from a data file)
};

struct CommandSourceResult {
    std::vector<CommandSourceRow> rows;  // empty unless ok
    bool ok = false;
    int errorLine = 0;  // 1-based line of the first refusal
    std::string error;  // "line N: reason", UTF-8
};

// Reads a source table. Blank lines and lines starting with "#" are skipped; a UTF-8 byte-order
// mark and CR before LF are accepted. In every field \n stands for a line break (CR LF), \t for a
// tab, \r for a lone CR, \xHH for one byte and \\ for a backslash; other backslashes stay.
CommandSourceResult readCommandSource(std::string_view utf8Table);

// Command text for a data file: the four fields the editor reads, then the kind as a fifth and
// the signature as a sixth field when there is one (older readers ignore fields after the fourth).
std::string formatCommandSourceText(const std::vector<CommandSourceRow>& rows);

// Rows of a data file's command text, kind and signature included; stops, as the editor's loader does, at a
// record with no fields or an empty first field. *unreadable gets the number of records after it.
std::vector<CommandSourceRow> parseCommandSourceText(std::string_view commandText, int* unreadable = nullptr);

// The source table for rows (header line included, LF line ends), readable by readCommandSource.
// Fields are converted from GBK; *lossy counts fields whose bytes did not survive that.
std::string writeCommandSource(const std::vector<CommandSourceRow>& rows, int* lossy = nullptr);

// The field escapes (see readCommandSource); escaping writes every backslash as \\.
std::string escapeSourceField(std::string_view utf8);
std::string unescapeSourceField(std::string_view escaped);

}  // namespace ms
