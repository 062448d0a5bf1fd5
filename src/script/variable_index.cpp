/*
 * Finds the variables scripts use and checks each use against the whole tree. The variables are
 * numbered slots ("S12"), "N$" names, HUMAN/GUILD/GLOBAL named variables and "[n]" quest flags.
 * Scanner walks one command or text line at a time and appends mentions with kind, access, key and
 * character position. VariableIndex::build fills one mention list per TreeIndex script, plus the A
 * slots named in Merchant.txt and Npcs.txt, and setScript replaces one list while it is edited.
 * Both mark the index dirty, so the next entries, find or diagnose call rebuilds the sorted
 * entries, key lookup and run-time name patterns before diagnose compares each mention with every
 * site of its key.
 */
#include "script/variable_index.h"
#include "script/line_parsers.h"

#include <algorithm>
#include <charconv>

#include "common/file_io.h"
#include "common/text_codec.h"
#include "script/tree_index.h"

namespace ms {

namespace {

// ASCII-only tests; a byte that is not an ASCII digit or letter fails both.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Shifts only a-z to A-Z and keeps every other byte, which makes the comparisons below ASCII
// case-insensitive.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Folds case only on s, so prefix must already be upper case: "set" matches "SET", but a
// lower-case prefix never matches a letter.
bool startsUpper(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upper(s[i]) != prefix[i]) return false;
    return true;
}

// The same case-folded match, over the whole word.
bool equalsUpper(std::string_view s, std::string_view word) {
    return s.size() == word.size() && startsUpper(s, word);
}

// The ranges each engine's GetValNameNo gives (highest number per letter).
struct SlotTable {
    const char* letters;
    int16_t last[12];
};

// mir2-heroes M2Share.pas GetValNameNo: G and A to 499, I M N S to 99, P and D to 9.
constexpr SlotTable kHeroes{"GIPDMNSA", {499, 99, 9, 9, 99, 99, 99, 499}};
// OpenMir2 SystemShare.cs GetValNameNo: G and A to 499, the others (P D too) to 99, and T E W.
constexpr SlotTable kOpenMir2{"PGMIDNSATEW", {99, 499, 99, 99, 99, 99, 99, 499, 99, 99, 99}};
// WolEngine M2Share.pas GetValNameNo: no N; S to 199, A to 299, T to 99.
constexpr SlotTable kWol{"PGAMIDST", {9, 99, 299, 99, 99, 9, 199, 99}};
// MirServer-Delphi M2Share.pas GetValNameNo: P and D to 9, the others to 99.
constexpr SlotTable kDelphi{"PGMIDNSA", {9, 99, 99, 99, 9, 99, 99, 99}};

// Raises each listed letter's limit to the table's value and keeps the larger one. Because
// forProfile starts every letter at -1, widening with several tables gives the per-letter maximum:
// P is 9 in kHeroes and 99 in kOpenMir2, so P ends at 99. Letters in no table stay -1, and lastOf
// then rejects them as slots.
void widen(VariableRules& r, const SlotTable& t) {
    for (int i = 0; t.letters[i]; ++i) {
        int16_t& last = r.last[static_cast<size_t>(t.letters[i] - 'A')];
        last = std::max(last, t.last[i]);
    }
}

// Commands that store in their first parameter. commandLine applies this only outside condition
// sections.
bool writesFirst(std::string_view word) {
    static constexpr std::string_view kWriters[] = {"MOV", "MOVR", "INC",     "DEC",
                                                    "MUL", "DIV",  "PERCENT", "SUM"};
    for (std::string_view w : kWriters)
        if (equalsUpper(word, w)) return true;
    return false;
}

// The conditions that compare a variable's value (mir2-heroes ObjNpc.pas TNormNpc.CheckQuestCondition:
// nSC_EQUAL, nSC_LARGE, nSC_SMALL read it through GetValNameValue).
bool compares(std::string_view word) {
    // Matched case-insensitively. Any of these makes the command's other bare variable parameters
    // count as reads rather than as passed.
    return equalsUpper(word, "EQUAL") || equalsUpper(word, "LARGE") || equalsUpper(word, "SMALL");
}

// The parameters (bit k: parameter k + 1) a command stores a value in, in every section: the
// mir2-heroes ObjNpc.pas procedures that hand the parameter to SetValNameValue.
uint32_t outputParameters(std::string_view word) {
    // Bit k of bits marks parameter k + 1 as written: 0b11100 marks parameters 3, 4 and 5, and
    // 0b1000000 marks parameter 7.
    struct Output {
        std::string_view word;
        uint32_t bits;
    };
    static constexpr Output kOutputs[] = {
        {"GETRANDOMMAPGATE", 0b11100},                // ActionOfGetRandomMapGate: sParam3..5
        {"CHECKNAMELISTPOSITION", 0b1000},            // ConditionOfCheckNameListPostion: sParam4
        {"CHECKBAGITEMINLIST", 0b100},                // ConditionOfCheckBagItemInList: sParam3
        {"CHECKRANGEMAPMAGICEVENTCOUNT", 0b1000000},  // sParam7
        {"GETDUELMAP", 0b1},                          // ConditionOfGetDuelMap: sParam1
        {"INDEXOF", 0b100},                           // ConditionOfIndexOf: sParam3
        {"ANSIREPLACETEXT", 0b1},                     // ActionOfAnsiReplaceText: sParam1
        {"ENCODETEXT", 0b1},                          // ActionOfEncodeText: sParam1
        {"READRANDOMSTR", 0b10},                      // ActionOfReadRandomStr: sParam2
        {"READ", 0b1},                                // ActionOfReadVar: sParam1
        {"CHECKUSERDATE", 0b11000},                   // ConditionOfCheckNameDateList: sParam4, sParam5
        {"CHECKGUILDNAMEDATELIST", 0b11000},          // ConditionOfCheckGuildNameDateList: sParam4, sParam5
    };
    // A linear scan in which the first match wins; a command not listed stores in nothing and
    // gives 0.
    for (const Output& o : kOutputs)
        if (equalsUpper(word, o.word)) return o.bits;
    return 0;
}

// The named scope a parameter gives ("HUMAN", "GUILD", "GLOBAL"), as the engines' GetDynamicVarList
// compares it.
bool namedScope(std::string_view s, VariableKind& kind) {
    // kind is set only on a match; on false it is left as it was, so the caller's variable stays
    // unset.
    if (equalsUpper(s, "HUMAN")) kind = VariableKind::Human;
    else if (equalsUpper(s, "GUILD")) kind = VariableKind::Guild;
    else if (equalsUpper(s, "GLOBAL")) kind = VariableKind::Global;
    else return false;
    return true;
}

// Any kind other than Human and Guild gives "GLOBAL", so callers pass only the three named-scope
// kinds.
std::string_view scopeWord(VariableKind kind) {
    switch (kind) {
    case VariableKind::Human:
        return "HUMAN";
    case VariableKind::Guild:
        return "GUILD";
    default:
        return "GLOBAL";
    }
}

// The ">" closing the "<$" tag at i, counting the tags inside it ("<$STR(N$a<$STR(N1)>)>"); npos
// when it is not closed before `to`.
size_t tagEnd(std::string_view s, size_t i, size_t to) {
    // Counts every '<' and not only "<$", so a plain '<' inside a tag also needs its '>'. In
    // "<$STR(N$a<$STR(N1)>)>" the depth goes 1, 2, then back to 1 at the inner '>', and the last
    // '>' brings it to 0 and is returned. Stepping by charLength keeps a double-byte character
    // from being read as '<' or '>'.
    int depth = 0;
    for (size_t k = i; k < to; k += charLength(s, k)) {
        if (s[k] == '<') ++depth;
        else if (s[k] == '>' && --depth == 0) return k;
    }
    return std::string_view::npos;
}

// Keeps the current line and its tokens between calls. Each commandLine or textLine call replaces
// line_ and lineNo_, and mentions are appended to the caller's vector; a mention's written text is
// copied out of the line, so it outlives the line.
class Scanner {
public:
    Scanner(const VariableRules& rules, std::vector<VariableMention>& out)
        : rules_(rules),
          out_(out) {}

    // conditions is true for lines of an If section, where the writer commands are not taken to
    // store in their first parameter.
    void commandLine(std::string_view line, int lineNo, bool conditions) {
        line_ = line;
        lineNo_ = lineNo;
        splitCommandLine(line, 0, tokens_);
        if (tokens_.empty()) return;
        size_t w = 0;
        // A leading NOT is skipped only when another token follows, so a line holding only "NOT"
        // is taken as the command NOT.
        if (tokens_.size() > 1 && equalsUpper(text(0), "NOT")) w = 1;
        std::string_view word = text(w);
        // Text up to a dot is dropped ("X.MOV" becomes "MOV"); a dot at the start or end of the
        // word keeps the word whole.
        if (const size_t dot = word.find('.');
            dot != std::string_view::npos && dot > 0 && dot + 1 < word.size())
            word.remove_prefix(dot + 1);
        if (word.size() > 1 && word[0] == '!') word.remove_prefix(1);
        const size_t first = w + 1;
        // A note after ";" lands in parameters the command never uses.
        size_t argc = 0;
        while (first + argc < tokens_.size() && line[tokens_[first + argc].begin] != ';') ++argc;
        // An index past argc gives an empty view, which namedScope rejects, so the scope checks
        // below need no separate bounds test.
        auto arg = [&](size_t k) { return k < argc ? text(first + k) : std::string_view(); };
        size_t from = 0;  // the parameters not taken by a rule below are read like any other
        VariableKind scope;
        // The flag in the first parameter is read by CHECK and written by SET and RESET. Parameter
        // 1 is taken as used even when the line has none.
        if (equalsUpper(word, "SET") || equalsUpper(word, "RESET") || equalsUpper(word, "CHECK")) {
            // LocalDB.pas QuestAction/QuestCondition: ArrestStringEx(sParam1, '[', ']', ...).
            if (argc > 0)
                flag(first, equalsUpper(word, "CHECK") ? VariableAccess::Read : VariableAccess::Write);
            from = 1;
        } else if (equalsUpper(word, "VAR") && argc >= 3 && namedScope(arg(1), scope)) {
            named(first + 2, scope, VariableAccess::Declare);
            from = 3;
        } else if ((equalsUpper(word, "LOADVAR") || equalsUpper(word, "SAVEVAR") ||
                    equalsUpper(word, "CALCVAR") || equalsUpper(word, "CHECKVAR")) &&
                   argc >= 2 && namedScope(arg(0), scope)) {
            const VariableAccess access = equalsUpper(word, "LOADVAR")   ? VariableAccess::Load
                                          : equalsUpper(word, "SAVEVAR") ? VariableAccess::Save
                                          : equalsUpper(word, "CALCVAR") ? VariableAccess::Write
                                                                         : VariableAccess::Read;
            named(first + 1, scope, access);
            from = 2;
        }
        // mir2-heroes ObjNpc.pas TNormNpc.GotoLable: MOV, INC, DEC... store in their first parameter.
        uint32_t outputs = outputParameters(word);
        const bool writer = writesFirst(word);
        if (!conditions && writer) outputs |= 1;
        // A bare variable given to any other command may be what it stores in.
        const VariableAccess bare =
            outputs != 0 || writer || compares(word) ? VariableAccess::Read : VariableAccess::Passed;
        // k < 32 keeps the shift inside the 32-bit mask, since shifting by 32 or more is
        // undefined. With GETRANDOMMAPGATE, k = 2, 3 and 4 are written and the rest take bare.
        for (size_t k = from; k < argc; ++k)
            argument(first + k, k < 32 && ((outputs >> k) & 1) ? VariableAccess::Write : bare);
    }

    // Dialog text: the "<$...>" tags the engine fills in before it shows the text.
    void textLine(std::string_view line, int lineNo) {
        // The whole line is searched, and every tag in dialog text is a read.
        line_ = line;
        lineNo_ = lineNo;
        tags(0, line.size(), VariableAccess::Read);
    }

private:
    std::string_view text(size_t t) const { return line_.substr(tokens_[t].begin, tokens_[t].length); }

    // Byte offsets become character columns, and the length is the difference of the two columns,
    // so a double-byte character counts once. written keeps the bytes as spelled. The returned
    // reference is valid only until the next mention is added.
    VariableMention& add(size_t at, size_t length, VariableKind kind, VariableAccess access) {
        VariableMention& m = out_.emplace_back();
        m.kind = kind;
        m.access = access;
        m.line = lineNo_;
        m.column = characterColumn(line_, static_cast<int>(at));
        m.length = characterColumn(line_, static_cast<int>(at + length)) - m.column;
        m.written = GbkText(line_.substr(at, length));
        return m;
    }

    // "S12", "s012": the letter and number of a slot, or false. strict: only a number the engine
    // has (a bare parameter); otherwise any slot letter with up to five digits, marked when out of
    // range.
    bool slotName(std::string_view s, char& letter, int& number, bool& outOfRange, bool strict) const {
        // A letter and one to five digits. lastOf below 0 means the profile has no slot of that
        // letter. Five digits cannot overflow int in from_chars.
        if (s.size() < 2 || s.size() > 6 || !isLetter(s[0])) return false;
        if (!std::all_of(s.begin() + 1, s.end(), isDigit)) return false;
        letter = upper(s[0]);
        const int last = rules_.lastOf(letter);
        if (last < 0) return false;
        std::from_chars(s.data() + 1, s.data() + s.size(), number);
        // Without a judged profile, "P100" is a slot and "S1000" is not. strict also needs at most
        // three digits, so "S0012" as a bare parameter is not a slot.
        if (!rules_.judged) {
            // No engine source to judge by: the later engines' slots run to 999 ("GETRANDOMTEXT
            // file P100" fills P100), and a map named like a slot is only passed on.
            outOfRange = false;
            return number <= 999 && (!strict || s.size() <= 4);
        }
        // Under a judged profile whose S limit is 99, "S150" is kept and marked in a tag or a
        // written parameter. As a strict bare parameter it is dropped instead, since it is taken
        // as a name and not as a variable.
        outOfRange = number > last;
        if (strict && (outOfRange || s.size() > 4)) return false;
        return true;
    }

    // The key is the upper-case letter and the number without leading zeros: "s012" and "S12" both
    // give "S12" and merge into one entry.
    bool slot(std::string_view name, size_t at, size_t length, VariableAccess access, bool strict) {
        char letter;
        int number = 0;
        bool outOfRange = false;
        if (!slotName(name, letter, number, outOfRange, strict)) return false;
        VariableMention& m = add(at, length, VariableKind::Slot, access);
        m.key.assign(1, letter);
        m.key += std::to_string(number);
        m.outOfRange = outOfRange;
        return true;
    }

    // "N$NAME": the named variables of the later engines.
    bool local(std::string_view name, size_t at, size_t length, VariableAccess access) {
        // Any ASCII letter, a '$' and at least one more byte; the key is upper-cased, so "n$Kills"
        // gives "N$KILLS".
        if (name.size() < 3 || !isLetter(name[0]) || name[1] != '$') return false;
        VariableMention& m = add(at, length, VariableKind::Local, access);
        m.key = toUpperAscii(name);
        return true;
    }

    // What follows the "$" of a variable: "STR(S1)", "HUMAN(name)", "S1"; at, length: the whole
    // text of the use in the line.
    void dollar(std::string_view inner, size_t at, size_t length, VariableAccess access) {
        // The text after the opening parenthesis up to the first ')' (or to the end), with spaces
        // and tabs trimmed.
        auto inside = [&](size_t open) -> std::string_view {
            std::string_view v = inner.substr(open);
            const size_t close = v.find(')');
            return trimmed(close == std::string_view::npos ? v : v.substr(0, close));
        };
        // "<$STR(S12)>" gives slot S12 and "<$STR(N$a)>" gives local N$A; a name that is neither
        // records nothing.
        if (startsUpper(inner, "STR(")) {
            const std::string_view name = inside(4);
            if (!slot(name, at, length, access, false)) local(name, at, length, access);
            return;
        }
        // The size test makes sure the '(' index is inside inner. "HUMAN(Kills)" gives the key
        // "HUMAN:KILLS"; an empty name records nothing.
        for (VariableKind kind : {VariableKind::Human, VariableKind::Guild, VariableKind::Global}) {
            const std::string_view word = scopeWord(kind);
            if (inner.size() > word.size() && startsUpper(inner, word) && inner[word.size()] == '(') {
                const std::string_view name = inside(word.size() + 1);
                if (name.empty()) return;
                VariableMention& m = add(at, length, kind, access);
                m.key = GbkText(word) + ":" + toUpperAscii(name);
                return;
            }
        }
        // "$S1" reads the slot; any other "$WORD" is a value the engine supplies.
        slot(inner, at, length, access, true);
    }

    // Only spaces and tabs are trimmed.
    static std::string_view trimmed(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    // The "<$...>" tags between from and to; whole: the tags are the whole of a parameter that
    // is written.
    // A tag that is the whole parameter is used as `whole` says; a tag inside other text is read.
    void tags(size_t from, size_t to, VariableAccess whole) {
        // i + 2 < to leaves room for "<$" and at least one more byte. A tag that is not closed
        // ends the scan of the rest of the range.
        for (size_t i = from; i + 2 < to;) {
            if (line_[i] == '<' && line_[i + 1] == '$') {
                const size_t close = tagEnd(line_, i, to);
                if (close == std::string_view::npos) return;
                // True only when the tag spans exactly the range from from to to, that is, it is
                // the whole parameter.
                const bool all = i == from && close + 1 == to;
                const VariableAccess access = all ? whole : VariableAccess::Read;
                const std::string_view inner = line_.substr(i + 2, close - i - 2);
                if (inner.find("<$") != std::string_view::npos) {
                    // A name made at run time ("<$STR(N$a<$STR(N1)>)>"): what it starts with is
                    // kept as a pattern, the tags inside it are read.
                    std::string_view name = inner;
                    // "<$STR(N$a<$STR(N1)>)>" keeps "N$a" as the prefix of a pattern, and the
                    // inner "<$STR(N1)>" is then scanned as a read.
                    if (startsUpper(name, "STR(")) name.remove_prefix(4);
                    dynamicName(name.substr(0, name.find("<$")), i, close + 1 - i, access);
                    tags(i + 2, close, VariableAccess::Read);
                } else {
                    dollar(inner, i, close + 1 - i, access);
                }
                // Resumes after the closing '>', so tags nested in a handled tag are not scanned a
                // second time here.
                i = close + 1;
                continue;
            }
            i += charLength(line_, i);
        }
    }

    // A variable whose name is completed at run time: kept as the pattern "N$NAME*" (or "S*" for a
    // slot letter), which stands for every variable it may become.
    void dynamicName(std::string_view prefix, size_t at, size_t length, VariableAccess access) {
        // "N$a" gives the key "N$A*" and a lone slot letter "S" gives "S*"; both are stored as
        // Local. Any other prefix, including an empty one, records nothing.
        const bool named = prefix.size() >= 2 && isLetter(prefix[0]) && prefix[1] == '$';
        const bool slotLetter = prefix.size() == 1 && rules_.lastOf(prefix[0]) >= 0;
        if (!named && !slotLetter) return;
        VariableMention& m = add(at, length, VariableKind::Local, access);
        m.key = toUpperAscii(prefix) + "*";
    }

    // bare: how a variable written as the whole parameter is used.
    void argument(size_t t, VariableAccess bare) {
        const LineToken tok = tokens_[t];
        const std::string_view a = text(t);
        const size_t tag = a.find("<$");
        // Text before the first tag, as in "A<$STR(N$i)>0": the prefix becomes a pattern "A*" with
        // the parameter's access, and every tag in the parameter is then read.
        if (tag != std::string_view::npos && tag > 0) {
            // "S$show<$STR(N1)>", "A<$STR(N$i)>0": a name made at run time, or text with tags.
            dynamicName(a.substr(0, tag), tok.begin, tok.length, bare);
            tags(tok.begin + tag, tok.begin + tok.length, VariableAccess::Read);
        } else if (tag != std::string_view::npos) {
            // The later engines' commands also store in a parameter written "<$STR(S$x)>".
            tags(tok.begin, tok.begin + tok.length, bare);
        } else if (a.size() > 1 && a[0] == '$') {
            dollar(a.substr(1), tok.begin, tok.length, bare);
        } else if (!local(a, tok.begin, tok.length, bare)) {
            slot(a, tok.begin, tok.length, bare, bare == VariableAccess::Passed);
        }
    }

    // One pair of surrounding quotes is removed; a lone quote is kept. The key joins the scope
    // word and the upper-cased name, as in "GUILD:NAME".
    void named(size_t t, VariableKind kind, VariableAccess access) {
        std::string_view name = text(t);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (name.empty()) return;
        VariableMention& m = add(tokens_[t].begin, tokens_[t].length, kind, access);
        m.key = GbkText(scopeWord(kind)) + ":" + toUpperAscii(name);
    }

    // "[012]" gives the key "[12]" when it has one to six digits, and "[]" or any other bracket
    // content records nothing. A flag chosen at run time gives the pattern key "[*".
    void flag(size_t t, VariableAccess access) {
        const std::string_view a = text(t);
        if (a.size() < 3 || a.front() != '[' || a.back() != ']') return;
        const std::string_view digits = a.substr(1, a.size() - 2);
        if (digits.find("<$") != std::string_view::npos) {
            // "SET [<$STR(N1)>] 1": a flag chosen at run time may be any flag.
            VariableMention& m = add(tokens_[t].begin, tokens_[t].length, VariableKind::Flag, access);
            m.key = "[*";
            tags(tokens_[t].begin + 1, tokens_[t].begin + tokens_[t].length - 1, VariableAccess::Read);
            return;
        }
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), isDigit)) return;
        int number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        VariableMention& m = add(tokens_[t].begin, tokens_[t].length, VariableKind::Flag, access);
        m.key = "[" + std::to_string(number) + "]";
        // Marked against lastFlag; with the profiles of forProfile, "[1024]" is out of range and
        // "[1023]" is not.
        m.outOfRange = number > rules_.lastFlag;
    }

    const VariableRules& rules_;
    std::vector<VariableMention>& out_;
    std::vector<LineToken> tokens_;
    std::string_view line_;
    int lineNo_ = 0;
};

// Parses "S12" / "[12]" keys back for the table.
void keyParts(VariableEntry& e) {
    if (e.kind == VariableKind::Slot) {
        e.letter = e.key[0];
        std::from_chars(e.key.data() + 1, e.key.data() + e.key.size(), e.number);
        e.name = e.key;
    } else if (e.kind == VariableKind::Flag) {
        std::from_chars(e.key.data() + 1, e.key.data() + e.key.size() - 1, e.number);
        e.name = e.key;
    }
}

// Table order follows the enum's declared order.
int kindOrder(VariableKind k) { return static_cast<int>(k); }

}  // namespace

// Values outside the enum fall back to "slot".
std::string_view variableKindName(VariableKind kind) {
    switch (kind) {
    case VariableKind::Slot:
        return "slot";
    case VariableKind::Human:
        return "human";
    case VariableKind::Guild:
        return "guild";
    case VariableKind::Global:
        return "global";
    case VariableKind::Local:
        return "local";
    case VariableKind::Flag:
        return "flag";
    }
    return "slot";
}

std::string_view variableAccessName(VariableAccess access) {
    switch (access) {
    case VariableAccess::Declare:
        return "declare";
    case VariableAccess::Load:
        return "load";
    case VariableAccess::Write:
        return "write";
    case VariableAccess::Read:
        return "read";
    case VariableAccess::Save:
        return "save";
    case VariableAccess::Passed:
        return "passed";
    }
    return "read";
}

// Any single ASCII letter is taken as a slot letter, whether or not the profile has it ("s" gives
// Slot, 'S'). Longer text must equal a kind's name, with upper case folded in the text only.
bool parseVariableKind(std::string_view text, VariableKind& kind, char& slotLetter) {
    slotLetter = 0;
    if (text.size() == 1 && isLetter(text[0])) {
        kind = VariableKind::Slot;
        slotLetter = upper(text[0]);
        return true;
    }
    for (VariableKind k : {VariableKind::Slot, VariableKind::Human, VariableKind::Guild, VariableKind::Global,
                           VariableKind::Local, VariableKind::Flag}) {
        const std::string_view name = variableKindName(k);
        if (text.size() == name.size() &&
            std::equal(text.begin(), text.end(), name.begin(),
                       [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; })) {
            kind = k;
            return true;
        }
    }
    return false;
}

// The profile is ASCII lower-cased before it is compared. A known name widens with its own tables
// and judges ranges; any other name, the empty one included, widens with all four tables and
// judges none. For S that gives 199, the largest of 99, 99, 199 and 99.
VariableRules VariableRules::forProfile(std::string_view profile) {
    VariableRules r;
    r.last.fill(-1);
    std::string low(profile);
    for (char& c : low)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (low == "wol" || low == "wolengine") {
        widen(r, kWol);
        r.source = "WolEngine M2Share.pas GetValNameNo";
        r.judged = true;
    } else if (low == "176" || low == "1.76" || low == "heroes" || low == "herom2" || low == "hero" ||
               low == "openmir2") {
        widen(r, kHeroes);
        widen(r, kOpenMir2);
        r.source = "mir2-heroes M2Share.pas GetValNameNo, OpenMir2 SystemShare.cs GetValNameNo";
        r.judged = true;
    } else {
        widen(r, kHeroes);
        widen(r, kOpenMir2);
        widen(r, kWol);
        widen(r, kDelphi);
        r.source = "no engine source: the widest range of the four, numbers to 999 taken, none judged";
    }
    // Every engine keeps 128 bytes of quest flags per player (Grobal2.pas TQuestFlag).
    r.lastFlag = 128 * 8 - 1;
    return r;
}

// -1 for a byte that is not a letter, and for a letter no table of the profile has.
int VariableRules::lastOf(char letter) const {
    letter = upper(letter);
    if (letter < 'A' || letter > 'Z') return -1;
    return last[static_cast<size_t>(letter - 'A')];
}

// diagnose treats writes to these letters as shared across scripts.
bool VariableRules::globalSlot(char letter) {
    // mir2-heroes ObjNpc.pas TNormNpc.SetValNameValue: G, I and A live in g_Config.
    letter = upper(letter);
    return letter == 'G' || letter == 'I' || letter == 'A';
}

// first and count are clamped: a negative count scans nothing, and a range past the last segment
// is cut. base + rel numbers lines through the whole model, and text lines are scanned only when
// they hold "<$".
void scanVariables(const ScriptModel& model, int first, int count, const VariableRules& rules,
                   std::vector<VariableMention>& out) {
    Scanner scanner(rules, out);
    const int end = std::min(model.segmentCount(), first + std::max(0, count));
    for (int i = std::max(0, first); i < end; ++i) {
        const ScriptSegment& seg = model.segment(i);
        const int base = model.segmentFirstLine(i);
        for (int rel = 0; rel < seg.lineCount; ++rel) {
            const ScriptLineInfo& info = seg.lines[static_cast<size_t>(rel)];
            if (info.kind == LineKind::Command) {
                scanner.commandLine(seg.line(rel), base + rel, info.section == SectionKind::If);
            } else if (info.kind == LineKind::Text) {
                const std::string_view line = seg.line(rel);
                if (line.find("<$") != std::string_view::npos) scanner.textLine(line, base + rel);
            }
        }
    }
}

std::vector<VariableMention> scanVariables(const ScriptModel& model, const VariableRules& rules) {
    std::vector<VariableMention> out;
    scanVariables(model, 0, model.segmentCount(), rules, out);
    return out;
}

// The number of this entry's sites with exactly that access.
int VariableEntry::count(VariableAccess access) const {
    int n = 0;
    for (const VariableSite& s : sites) n += s.access == access;
    return n;
}

// Passed counts as written, since the command it is given to may store in it.
bool VariableEntry::written() const {
    for (const VariableSite& s : sites)
        if (s.access == VariableAccess::Declare || s.access == VariableAccess::Load ||
            s.access == VariableAccess::Write || s.access == VariableAccess::Passed)
            return true;
    return false;
}

// Passed counts as read as well, so a merely passed variable is never reported as unwritten or
// unread.
bool VariableEntry::read() const {
    for (const VariableSite& s : sites)
        if (s.access == VariableAccess::Read || s.access == VariableAccess::Save ||
            s.access == VariableAccess::Passed)
            return true;
    return false;
}

// Fills one mention list per tree script; scripts without a model keep an empty list. The call
// group and whether the script is Global are copied, and features_ is the folder of a script two
// or more levels deep: "Npc_def/Dungeon/Guard.txt" gives "Npc_def/Dungeon", and
// "Npc_def/Guard.txt" gives "".
void VariableIndex::build(const TreeIndex& tree) {
    scripts_.assign(tree.scripts().size(), {});
    groups_.assign(tree.scripts().size(), -1);
    shared_.assign(tree.scripts().size(), false);
    features_.clear();
    for (size_t i = 0; i < tree.scripts().size(); ++i) {
        const TreeScript& s = tree.scripts()[i];
        groups_[i] = s.group;
        shared_[i] = s.role == ScriptRole::Global;
        const size_t top = s.relative.find('/');
        const size_t last = s.relative.rfind('/');
        features_.push_back(top != std::string::npos && last > top ? s.relative.substr(0, last)
                                                                   : std::string());
        if (s.model) scanVariables(*s.model, 0, s.model->segmentCount(), rules_, scripts_[i]);
    }
    listReads_.clear();
    for (const TreeList& list : tree.lists()) {
        // Merchant and Npcs lists are read from list.path. Every whitespace-separated field that
        // is 'A' plus one to three digits counts as a read of that slot: "a007" gives "A7". A list
        // that cannot be read adds nothing.
        if (list.kind == ListKind::MapQuest) continue;
        std::string bytes;
        if (!readFileBytes(list.path, bytes, nullptr, kMaxScriptFileBytes)) continue;
        size_t i = 0;
        while (i < bytes.size()) {
            size_t b = i;
            while (i < bytes.size() && bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\n' &&
                   bytes[i] != '\r')
                i += charLength(bytes, i);
            const std::string_view field(bytes.data() + b, i - b);
            if (field.size() >= 2 && field.size() <= 4 && upper(field[0]) == 'A' &&
                std::all_of(field.begin() + 1, field.end(), isDigit)) {
                int number = 0;
                std::from_chars(field.data() + 1, field.data() + field.size(), number);
                listReads_.push_back("A" + std::to_string(number));
            }
            while (i < bytes.size() &&
                   (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
                ++i;
        }
    }
    dirty_ = true;
}

// A negative index is ignored and a larger one grows the list. groups_, shared_ and features_ are
// not grown, so related falls back for such a script.
void VariableIndex::setScript(int script, std::vector<VariableMention> mentions) {
    if (script < 0) return;
    if (static_cast<size_t>(script) >= scripts_.size()) scripts_.resize(static_cast<size_t>(script) + 1);
    scripts_[static_cast<size_t>(script)] = std::move(mentions);
    dirty_ = true;
}

// Out of range gives a shared empty list rather than failing.
const std::vector<VariableMention>& VariableIndex::mentions(int script) const {
    static const std::vector<VariableMention> none;
    if (script < 0 || static_cast<size_t>(script) >= scripts_.size()) return none;
    return scripts_[static_cast<size_t>(script)];
}

// Rebuilds only when dirty. keys stays sorted so each mention's key is found by binary search,
// while entries_ grows in first-seen order and is sorted later. A new entry gets its name from its
// kind, and every mention adds a site with its script, position, access and range mark.
void VariableIndex::aggregate() const {
    if (!dirty_) return;
    dirty_ = false;
    entries_.clear();
    byKey_.clear();
    std::vector<std::pair<GbkText, int>> keys;
    for (size_t s = 0; s < scripts_.size(); ++s) {
        for (const VariableMention& m : scripts_[s]) {
            auto it = std::lower_bound(keys.begin(), keys.end(), m.key,
                                       [](const auto& p, const GbkText& k) { return p.first < k; });
            int at;
            if (it == keys.end() || it->first != m.key) {
                at = static_cast<int>(entries_.size());
                keys.insert(it, {m.key, at});
                VariableEntry& e = entries_.emplace_back();
                e.key = m.key;
                e.kind = m.kind;
                if (m.kind == VariableKind::Slot || m.kind == VariableKind::Flag) keyParts(e);
                else if (m.kind == VariableKind::Local) e.name = m.key;
                else
                    e.name = "$" + GbkText(scopeWord(m.kind)) + "(" + m.key.substr(m.key.find(':') + 1) + ")";
            } else {
                at = it->second;
            }
            entries_[static_cast<size_t>(at)].sites.push_back(
                {static_cast<int>(s), m.line, m.column, m.length, m.access, m.outOfRange});
        }
    }
    // Named variables keep the spelling of their first use ("杀怪数量", "Kills") in the table.
    for (VariableEntry& e : entries_) {
        if (e.kind != VariableKind::Human && e.kind != VariableKind::Guild && e.kind != VariableKind::Global)
            continue;
        const VariableSite& s = e.sites.front();
        for (const VariableMention& m : scripts_[static_cast<size_t>(s.script)])
            if (m.line == s.line && m.column == s.column && m.key == e.key) {
                GbkText shown = m.written;
                if (const size_t open = shown.find('('); open != GbkText::npos) {
                    const size_t close = shown.find(')', open);
                    shown = shown.substr(open + 1, close == GbkText::npos ? GbkText::npos : close - open - 1);
                }
                if (!shown.empty() && shown.front() == '"') shown = shown.substr(1, shown.size() - 2);
                e.name = "$" + GbkText(scopeWord(e.kind)) + "(" + shown + ")";
                break;
            }
    }
    // Kind first, then letter and number, so S2 sorts before S10; the key breaks ties.
    std::sort(entries_.begin(), entries_.end(), [](const VariableEntry& a, const VariableEntry& b) {
        if (a.kind != b.kind) return kindOrder(a.kind) < kindOrder(b.kind);
        if (a.letter != b.letter) return a.letter < b.letter;
        if (a.number != b.number) return a.number < b.number;
        return a.key < b.key;
    });
    // Each key ending in '*' gives its prefix to the written and read pattern lists, which
    // writtenAnywhere and readAnywhere match against.
    writtenPatterns_.clear();
    readPatterns_.clear();
    for (const VariableEntry& e : entries_) {
        if (e.key.empty() || e.key.back() != '*') continue;
        const GbkText prefix = e.key.substr(0, e.key.size() - 1);
        if (e.written()) writtenPatterns_.push_back(prefix);
        if (e.read()) readPatterns_.push_back(prefix);
    }
    // Built after the sort, so each index points into the sorted entries_; sorted by key for
    // find's binary search.
    byKey_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) byKey_.push_back({entries_[i].key, static_cast<int>(i)});
    std::sort(byKey_.begin(), byKey_.end());
}

const std::vector<VariableEntry>& VariableIndex::entries() const {
    aggregate();
    return entries_;
}

const VariableEntry* VariableIndex::find(std::string_view key) const {
    aggregate();
    auto it = std::lower_bound(byKey_.begin(), byKey_.end(), key,
                               [](const auto& p, std::string_view k) { return p.first < k; });
    if (it == byKey_.end() || it->first != key) return nullptr;
    return &entries_[static_cast<size_t>(it->second)];
}

// The numbers from 0 to the letter's limit that no slot entry uses, with the letter in either
// case. With a limit of 9 and S0 and S3 used, the result is 1, 2 and 4 to 9. An unknown letter
// gives none, and out-of-range numbers are ignored.
std::vector<int> VariableIndex::freeNumbers(char letter) const {
    const int last = rules_.lastOf(letter);
    std::vector<int> out;
    if (last < 0) return out;
    std::vector<bool> used(static_cast<size_t>(last) + 1, false);
    for (const VariableEntry& e : entries())
        if (e.kind == VariableKind::Slot && e.letter == upper(letter) && e.number >= 0 && e.number <= last)
            used[static_cast<size_t>(e.number)] = true;
    for (int n = 0; n <= last; ++n)
        if (!used[static_cast<size_t>(n)]) out.push_back(n);
    return out;
}

namespace {
// The key must be longer than the prefix and start with it: the pattern "N$A" covers "N$AB" but
// not "N$A", and "A" covers "A7".
bool matchesPattern(const std::vector<GbkText>& patterns, const GbkText& key) {
    for (const GbkText& p : patterns)
        if (key.size() > p.size() && key.compare(0, p.size(), p) == 0) return true;
    return false;
}
}  // namespace

// Uses the patterns that aggregate leaves, so it is meaningful only after aggregate has run, as
// diagnose makes sure.
bool VariableIndex::writtenAnywhere(const VariableEntry& e) const {
    return e.written() || matchesPattern(writtenPatterns_, e.key);
}

// Reads by Merchant.txt and Npcs.txt also count.
bool VariableIndex::readAnywhere(const VariableEntry& e) const {
    return e.read() || matchesPattern(readPatterns_, e.key) ||
           std::find(listReads_.begin(), listReads_.end(), e.key) != listReads_.end();
}

// Scripts are related when they are the same script, when either is Global, when both share a
// non-empty feature folder, or when both are in one call group. A script outside groups_ gets the
// negative group -1 - s, which the final test refuses.
bool VariableIndex::related(int a, int b) const {
    if (a == b) return true;
    const auto shared = [&](int s) {
        return s >= 0 && static_cast<size_t>(s) < shared_.size() && shared_[static_cast<size_t>(s)];
    };
    if (shared(a) || shared(b)) return true;
    // The NPCs of one feature's folder (the guards of one dungeon) share their flags on purpose.
    const auto feature = [&](int s) -> const std::string* {
        return s >= 0 && static_cast<size_t>(s) < features_.size() &&
                       !features_[static_cast<size_t>(s)].empty()
                   ? &features_[static_cast<size_t>(s)]
                   : nullptr;
    };
    if (feature(a) && feature(b) && *feature(a) == *feature(b)) return true;
    const auto group = [&](int s) {
        return s >= 0 && static_cast<size_t>(s) < groups_.size() ? groups_[static_cast<size_t>(s)] : -1 - s;
    };
    return group(a) == group(b) && group(a) >= 0;
}

// Works through the script's mentions in order against the aggregated entries. message is filled
// before each report, because report reads it by reference.
void VariableIndex::diagnose(int script, ProblemSink& sink) const {
    aggregate();
    std::string message;
    auto report = [&](std::string_view code, Severity severity, const VariableMention& m) {
        sink.add({code, severity, m.line, m.column, m.length, message});
    };
    for (const VariableMention& m : mentions(script)) {
        const VariableEntry* e = find(m.key);
        // Pattern mentions are not judged themselves; they only widen what counts as written or
        // read.
        if (!e || m.key.back() == '*') continue;
        // Passed is left out: a passed variable may be the command's output.
        const bool isRead = m.access == VariableAccess::Read || m.access == VariableAccess::Save;
        message.clear();
        // An out-of-range use gets only that report, and the other checks are skipped for it.
        if (m.outOfRange) {
            message = "变量 ";
            appendGbkAsUtf8(message, m.written);
            message += m.kind == VariableKind::Flag ? " 超出了标志的范围 0-" + std::to_string(rules_.lastFlag)
                                                    : " 超出了引擎的变量范围 " + std::string(1, e->letter) +
                                                          "0-" + std::to_string(rules_.lastOf(e->letter));
            report("variable-out-of-range", defaultSeverity("variable-out-of-range"), m);
            continue;
        }
        const bool namedScoped =
            m.kind == VariableKind::Human || m.kind == VariableKind::Guild || m.kind == VariableKind::Global;
        // A declaration anywhere in the tree is enough; the declaring mention itself is never
        // reported.
        if (namedScoped && m.access != VariableAccess::Declare && e->count(VariableAccess::Declare) == 0) {
            message = "变量 ";
            appendGbkAsUtf8(message, e->name);
            message += " 没有用 VAR 声明";
            report("undeclared-variable", defaultSeverity("undeclared-variable"), m);
        }
        // G and A are loaded from the server's configuration at start (mir2-heroes M2Share.pas
        // LoadConfig: keys GlobalValN and GlobalStrValN of [Setup]): a script may only read them.
        // Engines without a source among ours may load I as well: not judged there.
        const bool configured = m.kind == VariableKind::Slot && (e->letter == 'G' || e->letter == 'A' ||
                                                                 (e->letter == 'I' && !rules_.judged));
        // Pattern writes count too, so "N$A*" written elsewhere keeps a read of "N$AB" from being
        // reported.
        if (isRead && !writtenAnywhere(*e) && !configured) {
            message = "变量 ";
            appendGbkAsUtf8(message, e->name);
            message += " 在整个目录中只被读取，从未被赋值";
            report("unwritten-variable", defaultSeverity("unwritten-variable"), m);
        }
        if (m.access == VariableAccess::Write && !readAnywhere(*e)) {
            message = "变量 ";
            appendGbkAsUtf8(message, e->name);
            message += " 被赋值后在整个目录中从未被读取";
            report("unread-variable", defaultSeverity("unread-variable"), m);
        }
        const bool shared = (m.kind == VariableKind::Slot && VariableRules::globalSlot(e->letter)) ||
                            m.kind == VariableKind::Global || m.kind == VariableKind::Flag;
        if (shared && m.access == VariableAccess::Write) {
            // Reported once per script: at its first write of the variable.
            bool firstHere = true;
            // The first Write site of this script in the order sites were added decides. Later
            // writes in the same script are skipped, so a script gets at most one report per
            // variable.
            for (const VariableSite& s : e->sites) {
                if (s.script != script || s.access != VariableAccess::Write) continue;
                firstHere = s.line == m.line && s.column == m.column;
                break;
            }
            if (!firstHere) continue;
            int other = -1;
            for (const VariableSite& s : e->sites)
                if (s.access == VariableAccess::Write && !related(s.script, script)) {
                    other = s.script;
                    break;
                }
            if (other < 0) continue;
            // The other scripts writing it that neither call this one nor are called by it.
            std::vector<int> others;
            for (const VariableSite& s : e->sites)
                if (s.access == VariableAccess::Write && !related(s.script, script) &&
                    std::find(others.begin(), others.end(), s.script) == others.end())
                    others.push_back(s.script);
            message = "全局变量 ";
            appendGbkAsUtf8(message, e->name);
            message +=
                " 还被 " + std::to_string(others.size()) + " 个与本脚本互不调用的脚本赋值，可能互相覆盖";
            report("shared-variable", defaultSeverity("shared-variable"), m);
        }
    }
}

// Copies each reported view into an owned Diagnostic, in report order.
std::vector<Diagnostic> VariableIndex::diagnose(int script) const {
    struct List : ProblemSink {
        void add(const ProblemView& p) override {
            list.push_back(
                {std::string(p.code), p.severity, p.line, p.column, p.length, std::string(p.message)});
        }
        std::vector<Diagnostic> list;
    } sink;
    diagnose(script, sink);
    return std::move(sink.list);
}

// Expects ascending numbers and joins consecutive runs: 1, 2, 3, 5, 7, 8 gives "1-3 5 7-8", and an
// empty list gives "".
std::string numberRanges(const std::vector<int>& numbers) {
    std::string out;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!out.empty()) out += ' ';
        out += std::to_string(numbers[i]);
        if (j > i) out += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

// A VAR declaration comes first, whatever its place among the sites; failing that, the first Load
// or Write site. Read, Save and Passed sites never define.
const VariableSite* definingSite(const VariableEntry& entry) {
    for (const VariableSite& s : entry.sites)
        if (s.access == VariableAccess::Declare) return &s;
    // A variable passed to a command may only be read by it: it does not count as set.
    for (const VariableSite& s : entry.sites)
        if (s.access == VariableAccess::Load || s.access == VariableAccess::Write) return &s;
    return nullptr;
}

}  // namespace ms
