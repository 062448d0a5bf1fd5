#pragma once
// VariableIndex: every variable the scripts of a tree use, with where each is declared, loaded,
// written, read and saved. Built on the script model's lines (commands and dialog text), so it
// reads a script the way the checks do. The forms, as the engines' parsers take them:
// - numbered slots: a letter and a number ("S12", "s12" and "S012" are one slot), bare as a
//   command parameter, or "$S12", "$STR(S12)", "<$STR(S12)>" anywhere; which letters exist and
//   how far their numbers go depends on the engine (VariableRules);
// - named variables "<$HUMAN(name)>", "<$GUILD(name)>", "<$GLOBAL(name)>" (also without the
//   brackets), declared by "VAR type scope name", filled by "LOADVAR scope name file", stored
//   by "SAVEVAR scope name file", written by "CALCVAR scope name op value", read by "CHECKVAR";
// - the named variables of the later engines written "N$name", "S$name";
// - quest flags "[n]", written by SET and RESET and tested by CHECK.
// A bare parameter counts as a slot only when its number is in range, since a map "D717" or an
// item "A1" would otherwise read as one; in a place only a variable can stand (what a MOV writes,
// "$STR(...)") a number out of range is kept and marked.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace ms {

class TreeIndex;

enum class VariableKind : uint8_t { Slot, Human, Guild, Global, Local, Flag };
// Passed: a bare variable handed to a command that may read it or store in it (the later engines
// have many commands with an output parameter); it counts as both.
enum class VariableAccess : uint8_t { Declare, Load, Write, Read, Save, Passed };

std::string_view variableKindName(VariableKind kind);  // "slot", "human", "guild", "global", "local", "flag"
// "declare", "load", "write", "read", "save", "passed"
std::string_view variableAccessName(VariableAccess access);
// The kind a name given by a user stands for ("human", "flag"...), or a slot letter ("S", "g");
// false for neither.
bool parseVariableKind(std::string_view text, VariableKind& kind, char& slotLetter);

// The numbered slots one engine family has, and how many quest flags.
struct VariableRules {
    std::string source;              // the engine whose parser the ranges follow
    std::array<int16_t, 26> last{};  // per letter A..Z: the highest number, -1 for no slot
    int lastFlag = 1023;
    // Whether an engine source decides the ranges. When none does, a variable where only a
    // variable can stand may have a number up to 999, and none is reported out of range.
    bool judged = false;

    // The rules of an engine profile by name ("wol", "176"...); the union of every engine's
    // ranges for a profile no engine source among ours decides, and for an empty name.
    static VariableRules forProfile(std::string_view profile);
    int lastOf(char letter) const;  // -1 when the letter is no slot
    // Slots every player shares (the engine keeps them in its configuration, not the player).
    static bool globalSlot(char letter);
};

// One use of a variable in a script. Positions are absolute editor lines, columns in characters.
struct VariableMention {
    GbkText key;      // "S12", "HUMAN:NAME", "N$NAME", "[12]": ASCII letters in capitals
    GbkText written;  // the text as written, e.g. "<$STR(s012)>"
    VariableKind kind = VariableKind::Slot;
    VariableAccess access = VariableAccess::Read;
    bool outOfRange = false;
    int line = 0, column = 0, length = 0;
};

// The variable uses of segments [first, first + count) of a model, in line order.
void scanVariables(const ScriptModel& model, int first, int count, const VariableRules& rules,
                   std::vector<VariableMention>& out);
std::vector<VariableMention> scanVariables(const ScriptModel& model, const VariableRules& rules);

struct VariableSite {
    int script = 0;
    int line = 0, column = 0, length = 0;
    VariableAccess access = VariableAccess::Read;
    bool outOfRange = false;
};

struct VariableEntry {
    GbkText key;
    GbkText name;  // how the table shows it: "S12", "$HUMAN(名字)", "[12]"
    VariableKind kind = VariableKind::Slot;
    char letter = 0;                  // for a slot
    int number = -1;                  // for a slot or a flag
    std::vector<VariableSite> sites;  // by script, then line
    int count(VariableAccess access) const;
    bool written() const;  // declared, loaded or written somewhere
    bool read() const;     // read or saved somewhere
};

class VariableIndex {
public:
    void setRules(VariableRules rules) { rules_ = std::move(rules); }
    const VariableRules& rules() const { return rules_; }

    // Every script of the tree, scanned again.
    void build(const TreeIndex& tree);
    // The uses of one script replaced (the editor's live text of it); a script index beyond the
    // ones known grows the index.
    void setScript(int script, std::vector<VariableMention> mentions);
    // Which scripts may run each other's lines: scripts of one group call one another. Scripts
    // without a group stand alone.
    void setGroups(std::vector<int> groups) { groups_ = std::move(groups); }
    // The scripts the engine enters for every player (QFunction, QManage...): related to all.
    void setShared(std::vector<bool> shared) { shared_ = std::move(shared); }
    int scriptCount() const { return static_cast<int>(scripts_.size()); }
    const std::vector<VariableMention>& mentions(int script) const;

    // Every variable, slots first (by letter and number), then named ones and flags.
    const std::vector<VariableEntry>& entries() const;
    const VariableEntry* find(std::string_view key) const;
    // The numbers of a slot letter no script uses, within the engine's range.
    std::vector<int> freeNumbers(char letter) const;

    // The problems of one script that need the whole tree: read and never written, written and
    // never read, named without VAR, slot out of range, global written by unrelated scripts.
    void diagnose(int script, ProblemSink& sink) const;
    std::vector<Diagnostic> diagnose(int script) const;

private:
    void aggregate() const;
    bool related(int a, int b) const;

    VariableRules rules_ = VariableRules::forProfile("");
    std::vector<std::vector<VariableMention>> scripts_;
    std::vector<int> groups_;
    std::vector<bool> shared_;
    // Per script: the folder below a top folder ("Market_Def/藏经阁") that holds it, empty for a
    // script directly in a top folder. Scripts of one such folder make one feature.
    std::vector<std::string> features_;
    mutable bool dirty_ = true;
    mutable std::vector<VariableEntry> entries_;
    mutable std::vector<std::pair<GbkText, int>> byKey_;  // sorted, into entries_
    // What the names made at run time begin with, as written and as read: a variable they may
    // become is not reported as never written or never read.
    mutable std::vector<GbkText> writtenPatterns_, readPatterns_;
    // Slots the NPC lists name: a Merchant.txt name field "A37" shows the global A37 as the name.
    std::vector<GbkText> listReads_;
    bool writtenAnywhere(const VariableEntry& e) const;
    bool readAnywhere(const VariableEntry& e) const;
};

// Where a variable gets its value first, as going to its definition takes it: its declaration,
// else its first load or write (sites in the index's order). Null for a variable nobody sets.
const VariableSite* definingSite(const VariableEntry& entry);

// "1-5 8 10-99": numbers as ranges, for a table of free slots.
std::string numberRanges(const std::vector<int>& numbers);

}  // namespace ms
