// mirscript-cli vars: the variables a server tree uses, who declares, loads, writes, reads and
// saves each, and which numbered slots are free.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "script/check_policy.h"
#include "script/engine_profile.h"
#include "script/tree_index.h"
#include "script/variable_index.h"

namespace fs = std::filesystem;

namespace {

// The parsed command-line values. setupVars binds them and runVars reads them. An empty free means
// list the variables; a non-empty one means print free numbers instead.
struct VarsOptions {
    std::string path;
    std::string format = "table";
    std::string free;
    std::string profile;
    std::string output;
    ms::cli::TableOptions table;
};

// Case-insensitive match of the last path component against "envir". Only ASCII A-Z is folded, by
// adding 32, so "ENVIR" and "Envir" both match and other bytes compare as they are.
bool isEnvir(const fs::path& p) {
    std::string name = ms::utf8FromPath(p.filename());
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name == "envir";
}

// The Envir folder holding path, else one inside it (also below Mir200), else the folder itself.
fs::path treeRoot(const fs::path& abs) {
    // Passing ec makes the is_directory calls report false on error instead of throwing.
    std::error_code ec;
    // Walks up from abs itself; the first component named Envir wins. For example,
    // /srv/Mir200/Envir/Market_Def/x.txt gives /srv/Mir200/Envir.
    for (fs::path p = abs; !p.empty(); p = p.parent_path()) {
        if (isEnvir(p)) return p;
        // At the filesystem root the parent is the path itself, so this ends the walk.
        if (p == p.parent_path()) break;
    }
    if (fs::is_directory(abs, ec)) {
        // Envir is tried before Mir200/Envir, each after resolvePath, so a server folder holding
        // both uses its own Envir.
        for (const char* inner : {"Envir", "Mir200/Envir"}) {
            const fs::path candidate = ms::pathFromUtf8(ms::resolvePath(ms::utf8FromPath(abs / inner)));
            if (fs::is_directory(candidate, ec)) return candidate;
        }
        return abs;
    }
    // A file outside any Envir folder: its own folder becomes the root.
    return abs.parent_path();
}

std::string utf8(std::string_view gbk) { return ms::toUtf8(gbk); }

// "a.txt, b.txt +3": the files that use a variable in one of the ways asked for.
std::string filesOf(const ms::TreeIndex& tree, const ms::VariableEntry& e, bool writers) {
    // Script indices in first-seen order; the linear find keeps each script once, however many
    // sites it has.
    std::vector<int> seen;
    for (const ms::VariableSite& s : e.sites) {
        // Declare, Load and Write count as writing. Every other access lands on the reading side
        // when writers is false.
        const bool writes = s.access == ms::VariableAccess::Declare || s.access == ms::VariableAccess::Load ||
                            s.access == ms::VariableAccess::Write;
        if (writes == writers && std::find(seen.begin(), seen.end(), s.script) == seen.end())
            seen.push_back(s.script);
    }
    std::string out;
    // At most three file names are shown. Five distinct files give "a.txt, b.txt, c.txt +2".
    for (size_t i = 0; i < seen.size() && i < 3; ++i) {
        if (!out.empty()) out += ", ";
        out += tree.scripts()[static_cast<size_t>(seen[i])].relative;
    }
    if (seen.size() > 3) out += " +" + std::to_string(seen.size() - 3);
    // "-" marks a variable with no site of the asked side, so the column is never blank.
    return out.empty() ? "-" : out;
}

// Appends spaces up to width; a longer string is returned unchanged, not cut.
std::string pad(std::string s, size_t width) {
    // Width in characters: a UTF-8 continuation byte adds nothing.
    size_t chars = 0;
    // Counts every byte except those of the form 10xxxxxx, so "名" (three bytes) counts as one.
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    if (chars < width) s.append(width - chars, ' ');
    return s;
}

// Resolves the tree root, chooses the engine profile, indexes the tree's scripts and variables,
// then builds one of three outputs: free numbers (--free), JSON lines or a table. It writes the
// output, then a one-line summary to stderr.
int runVars(const VarsOptions& options) {
    std::error_code ec;
    const fs::path given = ms::pathFromUtf8(ms::resolvePath(options.path));
    // A missing path is a usage error (exit 2), checked before --format.
    if (!fs::exists(given, ec)) return ms::cli::usage("vars: " + options.path + ": no such file or folder");
    fs::path abs = fs::weakly_canonical(given, ec);
    // weakly_canonical can fail; the plain absolute path is used then.
    if (ec) abs = fs::absolute(given);
    if (options.format != "table" && options.format != "jsonl")
        return ms::cli::usage("vars: --format is table or jsonl");
    const fs::path root = treeRoot(abs);
    const std::string rootUtf8 = ms::utf8FromPath(root);

    // The engine whose ranges apply, chosen as the check chooses it: the flag, the tree's
    // mirscript.toml, the files of the tree, the editor's engine.
    ms::ProfileRequest request;
    request.folder = ms::cli::profileFolder(options.table);
    request.envir = rootUtf8;
    request.named = options.profile;
    request.namedBy = "--profile";
    // Only without --profile: the engine named in the tree's policy file, with namedBy set to that
    // file's path.
    if (request.named.empty()) {
        ms::CheckPolicy policy;
        if (const std::string file = ms::findPolicyFile(rootUtf8);
            !file.empty() && ms::loadPolicy(file, policy, nullptr))
            request.named = policy.engine, request.namedBy = file;
    }
    // Detecting the engine from the tree's files is asked for only when the table options give
    // engine 0.
    request.detect = options.table.engine == 0;
    request.editorEngine = ms::cli::chosenEngine(options.table);
    const ms::ProfileChoice choice = ms::chooseProfile(request);
    // Ranges need only the profile's name: a profile whose table is missing still names its engine.
    const std::string profile = choice.loaded ? choice.profile.name : request.named;
    ms::TreeIndex tree;
    // The variable index is built from the tree, so the tree is built first; the rules are set on
    // the index before its build.
    tree.build(rootUtf8);
    ms::VariableIndex index;
    index.setRules(ms::VariableRules::forProfile(profile));
    index.build(tree);

    std::string out, error;
    // --free takes precedence: with it, --format has no effect on what is printed.
    if (!options.free.empty()) {
        ms::VariableKind kind;
        char letter = 0;
        // "all" and "slot" both mean every letter the rules give a range.
        const bool all = options.free == "all" || options.free == "slot";
        // A letter is accepted only when the rules give it a last number of 0 or more. The flag
        // kind skips that check and uses lastFlag.
        if (!all && (!ms::parseVariableKind(options.free, kind, letter) ||
                     (kind != ms::VariableKind::Flag && index.rules().lastOf(letter) < 0)))
            return ms::cli::usage(
                "vars: --free takes a slot letter the engine has (P, G, S...), slot or flag");
        if (!all && kind == ms::VariableKind::Flag) {
            // One entry per flag number 0..lastFlag; flags numbered outside that range are not
            // counted. With lastFlag 999 the vector has 1000 entries.
            std::vector<bool> used(static_cast<size_t>(index.rules().lastFlag) + 1, false);
            for (const ms::VariableEntry& e : index.entries())
                if (e.kind == ms::VariableKind::Flag && e.number >= 0 && e.number <= index.rules().lastFlag)
                    used[static_cast<size_t>(e.number)] = true;
            std::vector<int> free;
            for (int n = 0; n <= index.rules().lastFlag; ++n)
                if (!used[static_cast<size_t>(n)]) free.push_back(n);
            out = "flag\t" + ms::numberRanges(free) + "\n";
        } else {
            // One line per letter with a range: the letter, the count of free numbers, then the
            // numbers as ranges.
            for (char c = 'A'; c <= 'Z'; ++c) {
                if (index.rules().lastOf(c) < 0 || (!all && c != letter)) continue;
                const std::vector<int> free = index.freeNumbers(c);
                out += std::string(1, c) + "\t" + std::to_string(free.size()) + " free\t" +
                       ms::numberRanges(free) + "\n";
            }
        }
    } else if (options.format == "jsonl") {
        // JSON lines: one object per variable. "number" appears only when it is 0 or more. Lines
        // and columns are printed 1-based.
        for (const ms::VariableEntry& e : index.entries()) {
            nlohmann::ordered_json j = {{"name", utf8(e.name)},
                                        {"kind", std::string(ms::variableKindName(e.kind))}};
            if (e.number >= 0) j["number"] = e.number;
            nlohmann::ordered_json uses = nlohmann::ordered_json::array();
            for (const ms::VariableSite& s : e.sites) {
                nlohmann::ordered_json u = {{"path", tree.scripts()[static_cast<size_t>(s.script)].relative},
                                            {"line", s.line + 1},
                                            {"column", s.column + 1},
                                            {"access", std::string(ms::variableAccessName(s.access))}};
                if (s.outOfRange) u["outOfRange"] = true;
                uses.push_back(std::move(u));
            }
            j["uses"] = std::move(uses);
            // dump(-1) writes the object on one line. The replace handler substitutes invalid
            // UTF-8 instead of throwing.
            out += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        }
    } else {
        // Column widths match the pad calls (24, 8) and the n widths (4, 4, 5, 5, 5, 5) used
        // below.
        out = pad("NAME", 24) + pad("KIND", 8) + "DECL LOAD WRITE  READ  SAVE  PASS  WRITTEN IN | READ IN\n";
        for (const ms::VariableEntry& e : index.entries()) {
            // Right-aligns a count in w columns, then one space. A count wider than w is printed
            // whole and shifts the row.
            auto n = [&](ms::VariableAccess a, size_t w) {
                std::string s = std::to_string(e.count(a));
                return std::string(s.size() < w ? w - s.size() : 0, ' ') + s + " ";
            };
            out += pad(utf8(e.name), 24) + pad(std::string(ms::variableKindName(e.kind)), 8) +
                   n(ms::VariableAccess::Declare, 4) + n(ms::VariableAccess::Load, 4) +
                   n(ms::VariableAccess::Write, 5) + n(ms::VariableAccess::Read, 5) +
                   n(ms::VariableAccess::Save, 5) + n(ms::VariableAccess::Passed, 5) + " " +
                   filesOf(tree, e, true) + " | " + filesOf(tree, e, false) + "\n";
        }
    }
    // A write failure exits through fail (status 1) before the summary is printed.
    if (!ms::cli::writeOutput(options.output, out, &error)) return ms::cli::fail(error);
    // The summary goes to stderr so standard output or the -o file holds only the listing.
    std::fprintf(stderr, "mirscript-cli: %zu variables in %zu scripts below %s (profile %s; ranges: %s)\n",
                 index.entries().size(), tree.scripts().size(), rootUtf8.c_str(),
                 profile.empty() ? "none" : profile.c_str(), index.rules().source.c_str());
    return 0;
}

// Binds the options to one shared VarsOptions. The returned runner holds the shared_ptr, so the
// values CLI11 writes during parsing are still there when main calls it.
std::function<int()> setupVars(CLI::App& command) {
    auto options = std::make_shared<VarsOptions>();
    command.add_option("path", options->path, "A server folder, its Envir, or a file inside it")
        ->required()
        ->type_name("PATH");
    command
        .add_option("--format", options->format,
                    "table (default) or jsonl: one variable a line with its uses")
        ->type_name("FORMAT");
    command
        .add_option(
            "--free", options->free,
            "Print the free numbers of a slot letter (P, M, N, S, D, G, I, A...), of every slot (slot), "
            "or of the quest flags (flag)")
        ->type_name("KIND");
    command
        .add_option("--profile", options->profile,
                    "The engine profile whose ranges apply (176, wol, gom, gee, 996); default: the one the "
                    "tree's files show")
        ->type_name("NAME");
    ms::cli::addTableOptions(command, options->table);
    command.add_option("-o,--output", options->output, "Write to FILE instead of standard output")
        ->type_name("FILE");
    return [options] { return runVars(*options); };
}

}  // namespace

MS_CLI_COMMAND(vars, "vars", "List the variables of a server tree: who writes, who reads, what is free",
               setupVars);
