#pragma once
// The checks of scripts and lists against the server's own data (ServerData): a name of an item,
// monster, map or magic the server does not have, in a parameter of that type; a MonGen.txt,
// Npcs.txt or Merchant.txt row on a map MapInfo.txt lacks; a connection of MapInfo.txt from or
// to a missing map. Codes: unknown-item, unknown-monster, unknown-map, unknown-magic,
// broken-map-link (warnings: the engine skips such a line or does nothing, silently).
// A kind whose source was not read is never judged.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/command_table.h"
#include "script/script_diagnostics.h"
#include "server/server_data.h"

namespace ms {

// What each argument of a command names, from the command set's signatures: the item and map
// types as typed, monsters and magic by their parameter names (怪物名, 技能名), which the sets
// type as text.
class NameParameters {
public:
    static NameParameters fromRecords(const std::vector<CommandRecord>& records);
    // The kind argument (0-based) of the command keyword names; false when it names none.
    bool kindOf(std::string_view keyword, int argument, ServerKind& kind) const;
    bool empty() const { return byKeyword_.empty(); }

private:
    struct Entry {
        std::vector<int> kinds;  // -1: names nothing; else a ServerKind
        bool repeats = false;
    };
    std::unordered_map<std::string, Entry> byKeyword_;  // upper case
};

// One use of a name in a script, as the checks and the measurement see it.
struct NameUse {
    ServerKind kind;
    GbkText name;
    int line = 0;    // 0-based
    int column = 0;  // characters
    bool known = false;
};

// Every name argument of the command lines of a script (lines given by count and accessor, GBK).
// Values the engine resolves at run time (<$...>, variables such as S1, %..., "*") and numbers
// for items, monsters and magic are no names and are left out.
std::vector<NameUse> scriptNameUses(int lineCount, const std::function<std::string_view(int)>& line,
                                    const NameParameters& parameters, const ServerData& data);

// The problems of those uses: names of a kind the data knows that it does not have.
void diagnoseScriptNames(int lineCount, const std::function<std::string_view(int)>& line,
                         const NameParameters& parameters, const ServerData& data, ProblemSink& sink);

// The problems the server's own lists have (rows on unknown maps, broken connections), each
// with the file it is in (the source's path).
struct FileDiagnostic {
    std::string path;
    Diagnostic diagnostic;
};
std::vector<FileDiagnostic> diagnoseServerLists(const ServerData& data);
// Those of the one list at pathUtf8 (the same file by name, letter case aside, and by identity).
std::vector<Diagnostic> serverListProblemsOf(const ServerData& data, const std::string& pathUtf8);
// The problems of diagnoseScriptNames, kept.
std::vector<Diagnostic> scriptNameProblems(int lineCount, const std::function<std::string_view(int)>& line,
                                           const NameParameters& parameters, const ServerData& data);

}  // namespace ms
