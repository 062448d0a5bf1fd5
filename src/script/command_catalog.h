#pragma once
// CommandCatalog: what the checks need to know about the command words of one engine: whether a
// word is a condition, an action or both, and, where the command set gives them, how many
// arguments it takes. Words are looked up by keyword (ASCII letters in any case) or by the
// record's Chinese name (byte for byte). An unknown word yields nullptr; an empty catalog knows
// no word, and the checks then stay silent about commands rather than flag every line.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command_table.h"
#include "common/gbk_text.h"

namespace ms {

enum class CommandKind { Unknown, Condition, Action, Both };

struct CommandInfo {
    CommandKind kind = CommandKind::Unknown;
    int minArgs = -1;  // -1: the command set gives no signature
    int maxArgs = -1;  // -1 with minArgs >= 0: no upper bound
    GbkText keyword;   // upper case
};

CommandKind commandKindFromText(std::string_view kind);  // "condition", "action", "both"

class CommandCatalog {
public:
    // Adds a command; a word already present keeps its first entry (the table's order decides).
    void add(std::string_view keyword, std::string_view chineseName, CommandKind kind, int minArgs = -1,
             int maxArgs = -1);
    // Every record with its kind and, where its signature is readable, its argument counts.
    void addRecords(const std::vector<CommandRecord>& records);
    static CommandCatalog fromTable(const CommandTable& table);

    // With negation set, "!WORD" is looked up as WORD: the engine takes it as WORD negated.
    const CommandInfo* find(std::string_view word) const;
    void setNegation(bool on) { negation_ = on; }
    bool empty() const { return infos_.empty(); }
    size_t size() const { return infos_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, size_t, Hash, std::equal_to<>>;
    std::vector<CommandInfo> infos_;
    Map byKeyword_;            // upper-case keyword
    Map byName_;               // Chinese name bytes
    bool asciiNames_ = false;  // some name is all ASCII
    bool negation_ = false;
};

}  // namespace ms
