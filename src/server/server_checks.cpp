/*
 * Checks the name arguments of script commands and the server's placement lists against
 * ServerData. NameParameters.fromRecords turns command signatures into a per-keyword list of which
 * arguments name an item, monster, map or magic. scriptNameUses walks a script's command lines,
 * looks each such argument up in the data and marks it known or not. diagnoseScriptNames turns the
 * unknown ones into problems for a ProblemSink, and scriptNameProblems collects them into a vector
 * through KeepingSink. diagnoseServerLists flags MonGen, Npcs and Merchant rows on missing maps
 * and links with a missing end, and serverListProblemsOf narrows those to one file.
 */
#include "server/server_checks.h"
#include "common/utf8_path.h"
#include <filesystem>

#include "commands/command_signature.h"
#include "common/text_codec.h"
#include "script/line_classifier.h"

namespace ms {

namespace {

// Counts characters, not bytes, from the start of line up to byteOffset, stepping by charLength so
// a double-byte character counts once; e.g. "ab", a two-byte character, then "c" with byteOffset 4
// gives 3. An offset past the end stops at the line's length.
int columnAt(std::string_view line, size_t byteOffset) {
    int column = 0;
    for (size_t i = 0; i < byteOffset && i < line.size(); i += charLength(line, i)) ++column;
    return column;
}

bool contains(std::string_view text, std::string_view part) { return findText(text, part) > 0; }

// The kind a parameter names, or -1.
int kindOfParameter(const CommandParameter& p) {
    // Every map-typed parameter names a map, whatever it is called; item and text parameters are
    // told apart by the bytes of their names below.
    if (p.type == ParameterType::Map) return static_cast<int>(ServerKind::Map);
    // "物品名列表" takes several names joined, "物品标识" and "物品颜色" are no names.
    if (p.type == ParameterType::Item)
        return contains(p.name, "\xC3\xFB") && !contains(p.name, "\xC1\xD0\xB1\xED")  // 名, 列表
                   ? static_cast<int>(ServerKind::Item)
                   : -1;
    // Only text parameters remain to be judged by name; any other type names nothing.
    if (p.type != ParameterType::Text) return -1;
    if (contains(p.name, "\xB9\xD6\xCE\xEF\xC3\xFB")) return static_cast<int>(ServerKind::Monster);  // 怪物名
    // 技能名, 技能名称; 原技能, 新技能, 目标技能 (CHANGESKILL, CONVERTSKILL).
    if (contains(p.name, "\xBC\xBC\xC4\xDC\xC3\xFB") || p.name == "\xD4\xAD\xBC\xBC\xC4\xDC" ||
        p.name == "\xD0\xC2\xBC\xBC\xC4\xDC" || p.name == "\xC4\xBF\xB1\xEA\xBC\xBC\xC4\xDC")
        return static_cast<int>(ServerKind::Magic);
    return -1;
}

bool isDigits(std::string_view s) {
    // Empty text is no number, and only ASCII 0-9 count, with no sign allowed.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A variable the engine's GetValValue reads instead of the text: a letter and a number (S1,
// N10, G3, ...), as TNormNpc.GetValValue takes them.
bool looksLikeVariable(std::string_view s) {
    // Two to four bytes, a letter then one to three digits: S1 and N100 match, while G1234 (five
    // bytes) and 1S do not.
    if (s.size() < 2 || s.size() > 4) return false;
    const char c = s[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return isDigits(s.substr(1));
}

// Text the engine turns into something else before it looks the name up.
bool resolvedAtRunTime(std::string_view s) {
    // Any of these marker characters anywhere in the value, or SELF in either spelling, means the
    // engine substitutes the text, so it is not checked as a name.
    return s.find_first_of("<>$%*?|") != std::string_view::npos || s == "SELF" || s == "self";
}

// The gold the engine gives and takes by name instead of through the item table (sSTRING_GOLDNAME,
// M2Share.pas; compared in TNormNpc.ActionOfGiveItem and TakeItem).
constexpr std::string_view kGoldName = "\xBD\xF0\xB1\xD2";  // 金币

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// A blank-separated token and the byte offset where it starts in the line, which columnAt later
// turns into a column.
struct Word {
    std::string_view text;
    size_t offset;
};

// Splits line between bytes begin and end at runs of spaces and tabs, stepping whole characters so
// a trail byte is never taken for a blank; std::min keeps a character running past end from
// stretching the word beyond it.
std::vector<Word> words(std::string_view line, size_t begin, size_t end) {
    std::vector<Word> out;
    size_t i = begin;
    while (i < end) {
        while (i < end && isBlankByte(line[i])) ++i;
        if (i >= end) break;
        size_t start = i;
        while (i < end && !isBlankByte(line[i])) i += charLength(line, i);
        out.push_back({line.substr(start, std::min(i, end) - start), start});
    }
    return out;
}

// Upper-cases ASCII letters only, the same key fromRecords stores and kindOf looks up, so keywords
// match in any letter case.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
}

}  // namespace

// Keeps only commands with a known signature and at least one name parameter, keyed by the
// upper-cased keyword; a later record with the same key is dropped by emplace.
NameParameters NameParameters::fromRecords(const std::vector<CommandRecord>& records) {
    NameParameters out;
    for (const CommandRecord& r : records) {
        if (r.keyword.empty()) continue;
        const CommandSignature sig = commandSignature(r);
        if (!sig.known) continue;
        Entry e;
        bool any = false;
        for (const CommandParameter& p : sig.parameters) {
            e.kinds.push_back(kindOfParameter(p));
            any = any || e.kinds.back() >= 0;
        }
        // Only the last parameter can repeat; kindOf reuses its kind for every argument past the
        // list.
        e.repeats = !sig.parameters.empty() && sig.parameters.back().repeats;
        if (any) out.byKeyword_.emplace(upper(r.keyword), std::move(e));
    }
    return out;
}

// Arguments beyond the signature map to the last parameter when it repeats: kinds {-1, Item} with
// repeats sends argument 5 to index 1 and yields Item, while without repeats it yields false.
bool NameParameters::kindOf(std::string_view keyword, int argument, ServerKind& kind) const {
    auto it = byKeyword_.find(upper(keyword));
    if (it == byKeyword_.end() || argument < 0) return false;
    const Entry& e = it->second;
    if (e.kinds.empty()) return false;
    int index = argument;
    if (index >= static_cast<int>(e.kinds.size())) {
        if (!e.repeats) return false;
        index = static_cast<int>(e.kinds.size()) - 1;
    }
    const int k = e.kinds[static_cast<size_t>(index)];
    if (k < 0) return false;
    kind = static_cast<ServerKind>(k);
    return true;
}

std::vector<NameUse> scriptNameUses(int lineCount, const std::function<std::string_view(int)>& lineAt,
                                    const NameParameters& parameters, const ServerData& data) {
    std::vector<NameUse> uses;
    // With no name parameters nothing can match, so the script is not scanned.
    if (parameters.empty()) return uses;
    bool commands = false;
    for (int n = 0; n < lineCount; ++n) {
        const std::string_view line = lineAt(n);
        const ClassifiedLine c = classifyLine(line);
        // Section markers and labels switch whether the following lines are commands; only Other
        // lines inside such a stretch are read.
        if (isSectionMarker(c.kind) || c.kind == LineClass::Label) commands = opensCommands(c.kind);
        if (c.kind != LineClass::Other || !commands) continue;
        size_t end = c.end;
        // A note after ';' is no argument, as the engine's loader cuts it off.
        for (size_t i = c.begin; i < end; i += charLength(line, i))
            if (line[i] == ';') {
                end = i;
                break;
            }
        std::vector<Word> ws = words(line, c.begin, end);
        // A keyword alone has no argument to check.
        if (ws.size() < 2) continue;
        std::string_view keyword = ws[0].text;
        // An H. prefix (only when something follows it) and a leading '!' are stripped, so H.X and
        // !X both look up X.
        if (keyword.size() > 2 && (keyword.substr(0, 2) == "H." || keyword.substr(0, 2) == "h."))
            keyword.remove_prefix(2);
        if (!keyword.empty() && keyword.front() == '!') keyword.remove_prefix(1);
        for (size_t a = 1; a < ws.size(); ++a) {
            ServerKind kind;
            // Word a is argument a-1, since word 0 is the keyword; arguments that name nothing are
            // skipped.
            if (!parameters.kindOf(keyword, static_cast<int>(a) - 1, kind)) continue;
            std::string_view value = ws[a].text;
            size_t offset = ws[a].offset;
            // Surrounding quotes are dropped and the offset moved past the opening one, so the
            // column points at the name itself.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
                ++offset;
            }
            if (value.empty() || resolvedAtRunTime(value) || looksLikeVariable(value)) continue;
            // Map names are checked even when all digits; for the other kinds a number is not
            // taken as a name.
            if (kind != ServerKind::Map && isDigits(value)) continue;
            NameUse use{kind, GbkText(value), n, columnAt(line, offset), false};
            use.known = data.find(kind, value) != nullptr ||
                        (kind == ServerKind::Item && nameKey(value) == nameKey(kGoldName));
            uses.push_back(std::move(use));
        }
    }
    return uses;
}

void diagnoseScriptNames(int lineCount, const std::function<std::string_view(int)>& line,
                         const NameParameters& parameters, const ServerData& data, ProblemSink& sink) {
    // These arrays are indexed by ServerKind's value, so their order follows the enum: Item,
    // Monster, Map, Magic.
    static const char* const codes[] = {"unknown-item", "unknown-monster", "unknown-map", "unknown-magic"};
    static const char* const what[] = {"物品", "怪物", "地图", "技能"};
    static const char* const where[] = {"物品数据库", "怪物数据库", "MapInfo.txt", "技能数据库"};
    for (const NameUse& use : scriptNameUses(lineCount, line, parameters, data)) {
        // Names of a kind whose source was not read stay unjudged, as do those the data has.
        if (use.known || !data.knows(use.kind)) continue;
        const int k = static_cast<int>(use.kind);
        const std::string name = toUtf8(use.name);
        const std::string message = std::string(where[k]) + " 中没有" + what[k] + " \"" + name + "\"";
        ProblemView p;
        p.code = codes[k];
        p.severity = defaultSeverity(p.code);
        p.line = use.line;
        p.column = use.column;
        // The length is in characters, measured over the whole name the same way columns are.
        p.length = columnAt(use.name, use.name.size());
        p.message = message;
        sink.add(p);
    }
}

std::vector<FileDiagnostic> diagnoseServerLists(const ServerData& data) {
    std::vector<FileDiagnostic> out;
    // Without MapInfo.txt read, no row or link can be judged.
    if (!data.knows(ServerKind::Map)) return out;
    // A source index outside sources() yields an empty path rather than failing.
    auto path = [&](int source) {
        return source >= 0 && source < static_cast<int>(data.sources().size())
                   ? data.sources()[static_cast<size_t>(source)].path
                   : std::string();
    };
    auto rows = [&](const std::vector<PlacedRow>& list) {
        for (const PlacedRow& row : list) {
            if (data.find(ServerKind::Map, row.map)) continue;
            Diagnostic d;
            d.code = "unknown-map";
            d.severity = defaultSeverity(d.code);
            // Rows keep 1-based line numbers; diagnostics take them 0-based.
            d.line = row.line - 1;
            d.length = columnAt(row.map, row.map.size());
            d.message = "MapInfo.txt 中没有地图 \"" + toUtf8(row.map) + "\", 引擎不会放置这一行";
            out.push_back({path(row.source), std::move(d)});
        }
    };
    rows(data.monGen());
    rows(data.npcs());
    rows(data.merchants());
    // A link is reported when either end is missing; the message names the target when the origin
    // exists, else the origin, while the length always measures the origin's name.
    for (const MapLink& link : data.links()) {
        const bool from = data.find(ServerKind::Map, link.from) != nullptr;
        const bool to = data.find(ServerKind::Map, link.to) != nullptr;
        if (from && to) continue;
        Diagnostic d;
        d.code = "broken-map-link";
        d.severity = defaultSeverity(d.code);
        d.line = link.line - 1;
        d.length = columnAt(link.from, link.from.size());
        d.message = "地图连接的" + std::string(from ? "目标" : "起点") + "地图 \"" +
                    toUtf8(from ? link.to : link.from) + "\" 在 MapInfo.txt 中没有定义, 引擎忽略这条连接";
        out.push_back({path(link.source), std::move(d)});
    }
    return out;
}

// Matches by file name first, ignoring ASCII case, as a cheap filter, then needs the paths equal
// or referring to the same file; an error from equivalent counts as no match. All list problems
// are recomputed on each call.
std::vector<Diagnostic> serverListProblemsOf(const ServerData& data, const std::string& pathUtf8) {
    std::vector<Diagnostic> out;
    // An empty path selects nothing.
    if (pathUtf8.empty()) return out;
    const std::filesystem::path mine = pathFromUtf8(pathUtf8);
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return s;
    };
    const std::string name = lower(utf8FromPath(mine.filename()));
    for (FileDiagnostic& f : diagnoseServerLists(data)) {
        const std::filesystem::path theirs = pathFromUtf8(f.path);
        std::error_code ec;
        if (lower(utf8FromPath(theirs.filename())) != name) continue;
        if (theirs == mine || std::filesystem::equivalent(theirs, mine, ec))
            out.push_back(std::move(f.diagnostic));
    }
    return out;
}

namespace {
// Copies each reported problem, code and message included, into owned std::string fields of the
// caller's vector.
class KeepingSink : public ProblemSink {
public:
    explicit KeepingSink(std::vector<Diagnostic>& into)
        : into_(into) {}
    void add(const ProblemView& p) override {
        into_.push_back(
            {std::string(p.code), p.severity, p.line, p.column, p.length, std::string(p.message)});
    }

private:
    std::vector<Diagnostic>& into_;
};
}  // namespace

// Runs diagnoseScriptNames into a KeepingSink over out and returns what it collected.
std::vector<Diagnostic> scriptNameProblems(int lineCount, const std::function<std::string_view(int)>& line,
                                           const NameParameters& parameters, const ServerData& data) {
    std::vector<Diagnostic> out;
    KeepingSink sink(out);
    diagnoseScriptNames(lineCount, line, parameters, data, sink);
    return out;
}

}  // namespace ms
