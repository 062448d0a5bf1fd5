/*
 * Reads the profile folder's tab-separated tables into EngineProfile values and picks the profile
 * a server tree's checks use. readProfileIndex parses the rows of profiles.tsv. loadEngineProfile
 * finds a row by name or alias and fills in its words from "<name>.tsv" through readProfileWords.
 * detectProfile looks for each row's marker paths under the server root. chooseProfile tries a
 * named profile, then detection, then the editor's engine number, and falls back to an engine
 * number when no table loads.
 */
#include "script/engine_profile.h"

#include <filesystem>
#include <system_error>

#include "commands/command_signature.h"
#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "script/check_policy.h"

namespace ms {

namespace {

template <typename F>
void forEachLine(std::string_view text, F&& f) {
    // Numbers start at 1 and count every line, blank ones included, so callers can skip the header
    // as number 1 and report positions; a text ending in '\n' yields no extra empty line.
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Dropping a trailing '\r' makes CRLF files parse the same as LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        f(line, number);
        start = end + 1;
    }
}

std::string lower(std::string_view s) {
    std::string out(s);
    // Only ASCII A to Z are folded, by adding 32, so the bytes of multibyte GBK or UTF-8
    // characters pass through unchanged.
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

std::vector<std::string> splitCommas(std::string_view s) {
    std::vector<std::string> out;
    // The loop runs while start <= size so that the item after the last comma is read; items that
    // are empty after trimming are dropped, so "a,,b," gives {"a","b"}.
    for (size_t start = 0; start <= s.size();) {
        size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) comma = s.size();
        std::string item(trimBlanks(s.substr(start, comma - start)));
        if (!item.empty()) out.push_back(std::move(item));
        start = comma + 1;
    }
    return out;
}

// Only the exact lower-case "yes" turns a flag on; "Yes" or "1" read as false.
bool yes(std::string_view s) { return s == "yes"; }

}  // namespace

CommandCatalog EngineProfile::catalog() const {
    CommandCatalog c;
    c.setNegation(negation);
    // Profile words have no Chinese name, so only keywords reach the catalog, and -1 counts pass
    // through as they are.
    for (const ProfileWord& w : words) c.add(w.keyword, "", w.kind, w.minArgs, w.maxArgs);
    return c;
}

std::vector<EngineProfile> readProfileIndex(std::string_view text) {
    std::vector<EngineProfile> out;
    forEachLine(text, [&](std::string_view line, int number) {
        if (number == 1 || line.empty() || line[0] == '#') return;  // the header
        const auto f = splitTabs(line);
        // Rows with fewer than eight fields or an empty name are dropped silently, unlike bad word
        // rows, which fail the whole read.
        if (f.size() < 8 || f[0].empty()) return;
        EngineProfile p;
        p.name = lower(f[0]);
        p.aliases = splitCommas(lower(f[1]));
        // Only a single digit counts as an engine number: "2" gives 2, while "12" or "x" give 0,
        // meaning none.
        p.editorEngine = f[2].size() == 1 && f[2][0] >= '0' && f[2][0] <= '9' ? f[2][0] - '0' : 0;
        p.negation = yes(f[3]);
        p.labelParameters = yes(f[4]);
        p.blocks = yes(f[5]);
        p.autorun = yes(f[6]);
        // Markers keep their written case; detectProfile lowers each path part when it matches
        // them.
        p.markers = splitCommas(f[7]);
        if (f.size() > 8) p.description = std::string(f[8]);
        out.push_back(std::move(p));
    });
    return out;
}

bool readProfileWords(std::string_view text, EngineProfile& profile, std::string* error) {
    bool ok = true;
    forEachLine(text, [&](std::string_view line, int number) {
        // Once a row fails, ok stays false and every later line is skipped, so *error names the
        // first bad line.
        if (!ok || number == 1 || line.empty()) return;  // the header
        const auto f = splitTabs(line);
        // A missing or unrecognised kind fails the row in the same way as too few fields.
        const CommandKind kind = f.size() >= 2 ? commandKindFromText(f[1]) : CommandKind::Unknown;
        if (f.size() < 3 || f[0].empty() || kind == CommandKind::Unknown) {
            if (error) *error = "line " + std::to_string(number) + " is not keyword, kind, signature, source";
            ok = false;
            return;
        }
        ProfileWord w;
        w.keyword = toUpperAscii(f[0]);
        w.kind = kind;
        std::string why;
        const CommandSignature sig = parseSignature(toGbk(f[2]), &why);
        // Any message from the parser fails the row, whatever signature it returned.
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            ok = false;
            return;
        }
        // An unknown signature leaves both counts at -1; an unbounded maximum is stored as -1 with
        // the minimum kept, so a minimum of 2 with kUnboundedCount becomes 2 and -1.
        if (sig.known) {
            w.minArgs = sig.minCount;
            w.maxArgs = sig.maxCount == kUnboundedCount ? -1 : sig.maxCount;
        }
        profile.words.push_back(std::move(w));
    });
    return ok;
}

bool loadEngineProfile(const std::string& folder, std::string_view name, EngineProfile& profile,
                       std::string* error, bool* known) {
    // Cleared first so that a missing index, or a name no row has, reports false.
    if (known) *known = false;
    const std::string indexPath = folder + "/profiles.tsv";
    std::string text;
    if (!readFileBytes(indexPath, text)) {
        *error = indexPath + ": no engine profile index";
        return false;
    }
    // Trimmed and lowered so it compares equal to the lowered names and aliases from the index;
    // the first matching row wins.
    const std::string wanted = lower(trimBlanks(name));
    for (EngineProfile& p : readProfileIndex(text)) {
        bool match = p.name == wanted;
        for (const std::string& a : p.aliases) match = match || a == wanted;
        if (!match) continue;
        if (known) *known = true;
        const std::string wordsPath = folder + "/" + p.name + ".tsv";
        std::string words, why;
        if (!readFileBytes(wordsPath, words)) {
            *error = wordsPath + ": no command table for engine profile " + p.name;
            // The matched row is still handed back on failure, so chooseProfile can read its
            // editorEngine.
            profile = std::move(p);
            return false;
        }
        // A table that parses but holds no words also fails, reported as "holds no command"
        // because why stays empty.
        if (!readProfileWords(words, p, &why) || p.words.empty()) {
            *error = wordsPath + ": " + (why.empty() ? std::string("holds no command") : why);
            profile = std::move(p);
            return false;
        }
        profile = std::move(p);
        return true;
    }
    *error = indexPath + ": no engine profile \"" + std::string(name) + "\"";
    return false;
}

ProfileGuess detectProfile(const std::string& folder, const std::string& envirUtf8) {
    namespace fs = std::filesystem;
    std::string text;
    // Without an index there is nothing to detect, and the guess is empty.
    if (!readFileBytes(folder + "/profiles.tsv", text)) return {};
    // A marker is a path below the server root (the folder above Mir200, or above Envir when
    // there is no Mir200) whose name matches without regard to case, as on the Windows server.
    std::error_code ec;
    fs::path envir = pathFromUtf8(envirUtf8);
    fs::path mir200 = envir.parent_path();
    // Envir's parent counts as Mir200 only when its name lowers to "mir200"; otherwise that parent
    // is itself the root, so both D:/S/Mir200/Envir and D:/S/Envir give D:/S.
    fs::path server = lower(utf8FromPath(mir200.filename())) == "mir200" ? mir200.parent_path() : mir200;
    auto existsNoCase = [&](const fs::path& base, std::string_view rel) -> bool {
        fs::path at = base;
        // Each '/'-separated part of the marker is sought among the entries of the folder reached
        // so far, lowered and compared with pathMatches; the first entry that matches is followed.
        for (size_t start = 0; start <= rel.size();) {
            size_t slash = rel.find('/', start);
            if (slash == std::string_view::npos) slash = rel.size();
            const std::string part = lower(rel.substr(start, slash - start));
            bool found = false;
            // A folder that cannot be listed sets ec and ends the scan, so that part counts as
            // absent.
            for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string n = lower(utf8FromPath(it->path().filename()));
                if (pathMatches(part, n)) {
                    at = it->path();
                    found = true;
                    break;
                }
            }
            if (!found) return false;
            start = slash + 1;
        }
        return true;
    };
    // Profiles are tried in index order, and the first marker found decides; the reason quotes
    // that marker and the profile's description.
    for (const EngineProfile& p : readProfileIndex(text))
        for (const std::string& marker : p.markers)
            if (existsNoCase(server, marker))
                return {p.name, "the tree has " + marker + " (" + p.description + ")"};
    return {};
}

namespace {

// The editor's engine number a name of the configuration stands for, when no profile has it.
int engineForName(std::string_view name) {
    // Lowered and trimmed, so "GOM" or " 2 " give 2; any other name gives 0.
    const std::string n = lower(trimBlanks(name));
    if (n == "1" || n == "3k") return 1;
    if (n == "2" || n == "blue" || n == "gom") return 2;
    if (n == "3" || n == "sky" || n == "gee") return 3;
    return 0;
}

}  // namespace

ProfileChoice chooseProfile(const ProfileRequest& request) {
    ProfileChoice choice;
    std::string name = request.named;
    choice.reason = request.namedBy;
    // Detection runs only when nothing was named, detection is allowed and a tree was given; its
    // reason replaces namedBy even when the guess is empty.
    if (name.empty() && request.detect && !request.envir.empty()) {
        const ProfileGuess guess = detectProfile(request.folder, request.envir);
        name = guess.name;
        choice.reason = guess.reason;
    }
    if (name.empty()) {
        std::string index;
        // The first index row whose editorEngine equals the request's supplies the name; a request
        // engine of 0 skips this step.
        if (request.editorEngine > 0 && readFileBytes(request.folder + "/profiles.tsv", index))
            for (const EngineProfile& p : readProfileIndex(index))
                if (p.editorEngine == request.editorEngine) {
                    name = p.name;
                    choice.reason = "the editor's engine " + std::to_string(request.editorEngine);
                    choice.byEditorEngine = true;
                    break;
                }
    }
    if (name.empty()) {
        // With no name at all, the editor's own engine data stands in.
        choice.fallbackEngine = request.editorEngine;
        choice.reason = "no profile stands for the editor's engine " + std::to_string(request.editorEngine);
        return choice;
    }
    bool known = false;
    std::string error;
    if (loadEngineProfile(request.folder, name, choice.profile, &error, &known)) {
        choice.loaded = true;
        return choice;
    }
    // A profile whose table is missing reads the editor's data of its engine, if it has one; a
    // name no profile has may still be one of the editor's engines.
    choice.fallbackEngine = known ? choice.profile.editorEngine : engineForName(name);
    choice.missing = error;
    // error is set only when no engine data can stand in; missing keeps the profile's own problem
    // either way.
    if (choice.fallbackEngine == 0)
        choice.error = "engine profile \"" + name + "\": " + error +
                       (choice.reason.empty() ? "" : " (named by " + choice.reason + ")");
    return choice;
}

}  // namespace ms
