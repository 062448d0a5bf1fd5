// mirscript-cli check: every problem of scripts and NPC lists, one line each, for a server owner
// to read before reloading scripts, or for a CI job to annotate. Calls are followed inside the
// root (an "Envir" folder). The tree's mirscript.toml, then the flags, decide which codes count
// and how much; a baseline accepts the problems a tree already had.
// Exit status: 0 no problem at error level, 1 problems at error level, 2 a usage error or a
// check that cannot check (no command data, an unusable configuration or baseline), 4 an input
// or output failure.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/settings.h"
#include "common/utf8_path.h"
#include "mirscript_version.h"
#include "script/check_policy.h"
#include "script/engine_profile.h"
#include "script/problem_listing.h"
#include "script/tree_index.h"
#include "script/variable_index.h"
#include "server/server_checks.h"

namespace {

namespace fs = std::filesystem;

bool isEnvirName(const fs::path& p) {
    std::string name = ms::utf8FromPath(p.filename());
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name == "envir";
}

// The Envir folder that is abs or holds it; empty when there is none.
fs::path envirHolding(const fs::path& abs) {
    for (fs::path p = abs; !p.empty(); p = p.parent_path()) {
        if (isEnvirName(p)) return p;
        if (p == p.parent_path()) break;
    }
    return {};
}

// The Envir folder holding path; else an Envir (or Mir200/Envir) inside it; else the path itself
// (its folder for a file).
fs::path defaultRoot(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(path, ec);
    if (ec) abs = fs::absolute(path);
    if (fs::path envir = envirHolding(abs); !envir.empty()) return envir;
    if (fs::is_directory(abs, ec)) {
        for (const char* inner : {"Envir", "Mir200/Envir"}) {
            fs::path candidate = ms::pathFromUtf8(ms::resolvePath(ms::utf8FromPath(abs / inner)));
            if (fs::is_directory(candidate, ec)) return candidate;
        }
        return abs;
    }
    return abs.parent_path();
}

std::string shownPath(const std::string& given, const fs::path& givenAbs, const std::string& fileAbs) {
    const fs::path file = ms::pathFromUtf8(fileAbs);
    if (file == givenAbs) return given;
    std::string rel = ms::genericUtf8FromPath(file.lexically_relative(givenAbs));
    std::string base = given;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + rel;
}

bool below(const std::string& fileAbs, const fs::path& folder) {
    std::string f = ms::genericUtf8FromPath(folder);
    if (!f.empty() && f.back() != '/') f += '/';
    return fileAbs.compare(0, f.size(), f) == 0;
}

// A listing that cannot be written is an input/output failure, not a problem found.
int outputFailed(const std::string& error) {
    ms::cli::fail(error);
    return ms::cli::kExitInputOutput;
}

struct CheckOptions {
    ms::cli::TableOptions table;
    std::string root;
    std::string format = "text";
    std::string output;
    std::vector<std::string> paths;
    std::string config;
    std::vector<std::string> disable;
    std::vector<std::string> severity;  // CODE=LEVEL
    bool warningsAsErrors = false;
    std::string baseline;
    std::string writeBaseline;
    bool init = false;
    std::string profile;
    bool verbose = false;
};

// The flags laid over the configuration; false (told) for a flag naming no known code or level.
bool applyFlags(const CheckOptions& options, ms::CheckPolicy& policy) {
    auto known = [](const std::string& code) {
        const auto& codes = ms::knownProblemCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    for (const std::string& code : options.disable) {
        if (!known(code)) {
            ms::cli::usage("--disable: unknown code " + code);
            return false;
        }
        policy.disabled.insert(code);
    }
    for (const std::string& pair : options.severity) {
        const size_t eq = pair.find('=');
        const std::string code = pair.substr(0, eq);
        std::optional<ms::Severity> level;
        if (eq == std::string::npos || !known(code) || !ms::parseSeverityLevel(pair.substr(eq + 1), level)) {
            ms::cli::usage("--severity: " + pair + " is not CODE=error|warning|note|off");
            return false;
        }
        if (level) {
            policy.severity[code] = *level;
            policy.disabled.erase(code);
        } else {
            policy.disabled.insert(code);
        }
    }
    if (options.warningsAsErrors) policy.warningsAsErrors = true;
    return true;
}

int writeStarter(const CheckOptions& options, const fs::path& root) {
    const fs::path file = root / ms::pathFromUtf8(std::string(ms::kPolicyFileName));
    std::error_code ec;
    if (fs::exists(file, ec))
        return ms::cli::usage(ms::utf8FromPath(file) + " exists already; it was left as it is");
    std::string error;
    if (!ms::cli::writeOutput(ms::utf8FromPath(file), ms::starterPolicyText(), &error)) {
        std::fprintf(stderr, "mirscript-cli: %s\n", error.c_str());
        return ms::cli::kExitInputOutput;
    }
    std::fprintf(stderr, "mirscript-cli: wrote %s\n", ms::utf8FromPath(file).c_str());
    (void)options;
    return 0;
}

std::string sarifLog(const std::vector<ms::ProblemListing>& listings) {
    std::string rules;
    for (std::string_view code : ms::knownProblemCodes()) {
        if (!rules.empty()) rules += ",";
        rules += "{\"id\":\"" + std::string(code) + "\",\"defaultConfiguration\":{\"level\":\"" +
                 std::string(ms::severityName(ms::defaultSeverity(code))) + "\"}}";
    }
    std::string out =
        "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
        "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"mirscript-cli\",\"version\":\"" MIRSCRIPT_VERSION "\","
        "\"rules\":[" +
        rules + "]}},\"results\":[";
    bool first = true;
    for (const ms::ProblemListing& l : listings)
        for (const std::string& piece : l.pieces())
            for (size_t start = 0; start < piece.size();) {
                size_t end = piece.find('\n', start);
                if (end == std::string::npos) end = piece.size();
                if (end > start) {
                    if (!first) out += ",\n";
                    out.append(piece, start, end - start);
                    first = false;
                }
                start = end + 1;
            }
    out += "]}]}\n";
    return out;
}

int runCheck(const CheckOptions& options) {
    const ms::cli::TableOptions& tableOptions = options.table;
    const std::string& rootOption = options.root;
    const std::string& format = options.format;
    const std::vector<std::string>& paths = options.paths;

    std::error_code ec;
    if (paths.empty() && !options.init)
        return ms::cli::usage("check: name the scripts, lists or folders to check");
    if (paths.empty()) {
        // --init alone: the starter goes into the Envir folder the current folder is in or holds.
        return writeStarter(options, defaultRoot(fs::current_path(ec)));
    }
    std::vector<std::pair<std::string, fs::path>> targets;  // as given, resolved absolute
    for (const std::string& p : paths) {
        fs::path resolved = ms::pathFromUtf8(ms::resolvePath(p));
        if (!fs::exists(resolved, ec)) {
            std::fprintf(stderr, "mirscript-cli: %s: no such file or folder\n", p.c_str());
            return 2;
        }
        fs::path abs = fs::weakly_canonical(resolved, ec);
        targets.push_back({p, ec ? fs::absolute(resolved) : abs});
    }
    fs::path root;
    // Files outside any Envir are checked on their own: their folder may be a home or download
    // folder of any size, and it is not a tree whose calls could be followed.
    const bool alone = rootOption.empty() && std::all_of(targets.begin(), targets.end(), [&](const auto& t) {
                           return !fs::is_directory(t.second, ec) && envirHolding(t.second).empty();
                       });
    if (alone) {
        root = targets.front().second.parent_path();
    } else if (!rootOption.empty()) {
        root = fs::weakly_canonical(ms::pathFromUtf8(ms::resolvePath(rootOption)), ec);
        if (ec || !fs::is_directory(root, ec)) {
            std::fprintf(stderr, "mirscript-cli: %s: not a folder\n", rootOption.c_str());
            return 2;
        }
    } else {
        root = defaultRoot(targets.front().second);
    }
    if (options.init) return writeStarter(options, root);

    // The tree's configuration, then the flags over it.
    ms::CheckPolicy policy;
    const std::string policyFile =
        !options.config.empty() ? options.config : ms::findPolicyFile(ms::utf8FromPath(root));
    if (!policyFile.empty()) {
        std::string policyError;
        if (!ms::loadPolicy(policyFile, policy, &policyError))
            return ms::cli::usage(policyError + "; nothing was checked");
    }
    if (!applyFlags(options, policy)) return ms::cli::kExitUsage;
    ms::Baseline baseline;
    if (!options.baseline.empty()) {
        std::string baselineError;
        if (!baseline.load(options.baseline, &baselineError))
            return ms::cli::usage(baselineError + "; nothing was checked");
    }

    // What the checks accept: the engine profile named by the flag or the configuration, else
    // the one the tree's files show (unless --engine names the editor's engine), else the one of
    // the editor's engine; without profiles, the editor's command table. A check with none would
    // pass every command word: it does not run.
    ms::ProfileRequest request;
    request.folder = ms::cli::profileFolder(tableOptions);
    request.envir = ms::utf8FromPath(root);
    request.named = !options.profile.empty() ? options.profile : policy.engine;
    request.namedBy = !options.profile.empty() ? "--profile" : policy.engine.empty() ? "" : policy.source;
    request.detect = tableOptions.engine == 0;
    request.editorEngine = ms::cli::chosenEngine(tableOptions);
    ms::ProfileChoice choice = ms::chooseProfile(request);
    if (!choice.error.empty()) return ms::cli::usage(choice.error + "; nothing was checked");
    // The command data standing for the profile: its signatures say which parameters name an item,
    // a map or a monster, whichever set decides the accepted words.
    ms::cli::TableOptions tableChoice = tableOptions;
    tableChoice.engine = choice.loaded && choice.profile.editorEngine > 0 ? choice.profile.editorEngine
                                                                          : choice.fallbackEngine;
    ms::CommandCatalog catalog;
    if (choice.loaded) {
        catalog = choice.profile.catalog();
        if (options.verbose)
            std::fprintf(stderr, "mirscript-cli: engine profile %s (%zu words), because of %s\n",
                         choice.profile.name.c_str(), choice.profile.words.size(), choice.reason.c_str());
    } else {
        ms::CommandTable table;
        std::string tableError;
        if (!ms::cli::loadTable(tableChoice, table, &tableError))
            return ms::cli::usage(tableError +
                                  (choice.missing.empty() ? "" : " (and " + choice.missing + ")") +
                                  "; nothing was checked");
        catalog = ms::CommandCatalog::fromTable(table);
        if (options.verbose)
            std::fprintf(stderr, "mirscript-cli: no engine profile (%s); the command data of engine %d\n",
                         choice.missing.empty() ? choice.reason.c_str() : choice.missing.c_str(),
                         choice.fallbackEngine);
    }
    for (const std::string& word : policy.extraCommands) catalog.add(word, "", ms::CommandKind::Both);

    ms::TreeIndex tree(&catalog);
    if (alone) tree.buildAlone(ms::utf8FromPath(root));
    else tree.build(ms::utf8FromPath(root));
    // Whether a variable is written or read anywhere needs every script of the tree.
    ms::VariableIndex variables;
    variables.setRules(ms::VariableRules::forProfile(choice.loaded ? choice.profile.name : std::string()));
    variables.build(tree);

    // The server's own data, read once for the tree: names in scripts, and the rows of its lists,
    // are checked against it. Which parameters name what comes from the command set's signatures.
    ms::ServerData serverData;
    ms::NameParameters nameParameters;
    std::map<std::string, std::vector<ms::Diagnostic>> serverListProblems;  // by file
    if (!alone) {
        serverData = ms::ServerData::load(ms::utf8FromPath(root));
        for (const ms::DataProblem& p : serverData.problems())
            std::fprintf(stderr, "mirscript-cli: %s: %s\n", p.path.c_str(), p.message.c_str());
        ms::CommandTable signatures;
        std::string signatureError;
        if (ms::cli::loadTable(tableChoice, signatures, &signatureError))
            nameParameters = ms::NameParameters::fromRecords(signatures.records());
        for (ms::FileDiagnostic& f : ms::diagnoseServerLists(serverData))
            serverListProblems[ms::genericUtf8FromPath(ms::pathFromUtf8(f.path))].push_back(
                std::move(f.diagnostic));
    }

    // One listing per file, its lines written as its problems are found: a large script's
    // problems are never held as records of their own.
    const auto listingFormat = format == "json"     ? ms::ProblemListing::Format::Json
                               : format == "github" ? ms::ProblemListing::Format::Github
                               : format == "sarif"  ? ms::ProblemListing::Format::Sarif
                                                    : ms::ProblemListing::Format::Text;
    std::vector<ms::Baseline::Entry> recorded;
    std::vector<ms::ProblemListing> listings;
    std::string error;
    const bool toStdout = options.output.empty() || options.output == "-";
    // A single file's lines are all there is to print before the summary: they go out as they
    // are found, and the listing of a large script is never held whole.
    const bool stream =
        toStdout && format == "text" && targets.size() == 1 && !fs::is_directory(targets.front().second, ec);
    auto write = [&](const std::string& piece) {
        return ms::cli::writeOutput(options.output, piece, &error);
    };
    std::vector<bool> scriptDone(tree.scripts().size(), false), listDone(tree.lists().size(), false);
    size_t files = 0, unreadable = 0;
    std::set<std::string> unlistedFolders;  // below a folder checked, and not listed
    // A file that cannot be read is no checked file with no problems: it is named on standard
    // error and the check ends with the input/output status.
    auto readable = [&](const std::string& given, const fs::path& abs, const std::string& fileAbs,
                        const std::string& readError) {
        if (readError.empty()) return true;
        ++unreadable;
        const std::string shown = shownPath(given, abs, fileAbs);
        ms::cli::fail(readError.starts_with(fileAbs) ? shown + readError.substr(fileAbs.size()) : readError);
        return false;
    };
    for (const auto& [given, abs] : targets) {
        const bool folder = fs::is_directory(abs, ec);
        auto listing = [&](const std::string& fileAbs) -> ms::ProblemListing& {
            ms::ProblemListing& l = listings.emplace_back(listingFormat, shownPath(given, abs, fileAbs));
            if (stream) l.writeTo(write);
            return l;
        };
        // A baseline names files below the root, so that it holds wherever the tree is checked out.
        auto policySink = [&](ms::ProblemListing& l, const std::string& fileAbs) {
            const std::string key =
                ms::genericUtf8FromPath(ms::pathFromUtf8(fileAbs).lexically_relative(root));
            return ms::PolicySink(l, policy, key, options.baseline.empty() ? nullptr : &baseline,
                                  options.writeBaseline.empty() ? nullptr : &recorded, [fileAbs] {
                                      std::string bytes;
                                      ms::readFileBytes(fileAbs, bytes);
                                      return bytes;
                                  });
        };
        auto leftOut = [&](const std::string& fileAbs) {
            if (policy.exclude.empty()) return false;
            return policy.excludes(
                ms::genericUtf8FromPath(ms::pathFromUtf8(fileAbs).lexically_relative(root)));
        };
        auto addScript = [&](const std::string& fileAbs, int index) {
            if (leftOut(fileAbs)) return;
            if (!readable(given, abs, fileAbs, tree.scripts()[static_cast<size_t>(index)].readError)) return;
            ++files;
            ms::ProblemListing& l = listing(fileAbs);
            ms::PolicySink sink = policySink(l, fileAbs);
            tree.diagnoseScript(index, sink);
            if (const ms::ScriptModel* model = tree.scripts()[static_cast<size_t>(index)].model.get())
                ms::diagnoseScriptNames(
                    model->lineCount(), [model](int n) { return model->lineText(n); }, nameParameters,
                    serverData, sink);
            variables.diagnose(index, sink);
        };
        // The problems of a server list (MonGen.txt, MapInfo.txt, and the rows of Npcs.txt and
        // Merchant.txt) against the server's data, each file's once.
        auto addServerList = [&](const std::string& fileAbs, ms::PolicySink* into) {
            auto it = serverListProblems.find(fileAbs);
            if (it == serverListProblems.end() || leftOut(fileAbs)) return false;
            if (into) {
                for (const ms::Diagnostic& d : it->second) into->add(d);
            } else {
                ++files;
                ms::ProblemListing& l = listing(fileAbs);
                ms::PolicySink sink = policySink(l, fileAbs);
                for (const ms::Diagnostic& d : it->second) sink.add(d);
            }
            serverListProblems.erase(it);
            return true;
        };
        auto addList = [&](const std::string& fileAbs, int index) {
            if (leftOut(fileAbs)) return;
            if (!readable(given, abs, fileAbs, tree.lists()[static_cast<size_t>(index)].readError)) return;
            ++files;
            ms::ProblemListing& l = listing(fileAbs);
            ms::PolicySink sink = policySink(l, fileAbs);
            for (const ms::Diagnostic& d : tree.diagnoseList(index)) sink.add(d);
            addServerList(fileAbs, &sink);
        };
        if (folder) {
            for (size_t i = 0; i < tree.scripts().size(); ++i)
                if (!scriptDone[i] && below(tree.scripts()[i].path, abs))
                    scriptDone[i] = true, addScript(tree.scripts()[i].path, static_cast<int>(i));
            for (size_t i = 0; i < tree.lists().size(); ++i)
                if (!listDone[i] && below(tree.lists()[i].path, abs))
                    listDone[i] = true, addList(tree.lists()[i].path, static_cast<int>(i));
            for (const auto& [folderAbs, why] : tree.unreadableFolders()) {
                if (ms::pathFromUtf8(folderAbs) != abs && !below(folderAbs, abs)) continue;
                if (!unlistedFolders.insert(folderAbs).second) continue;
                ms::cli::fail(shownPath(given, abs, folderAbs) + ": cannot read this folder (" + why + ")");
            }
            for (auto it = serverListProblems.begin(); it != serverListProblems.end();) {
                const std::string fileAbs = (it++)->first;
                if (below(fileAbs, abs)) addServerList(fileAbs, nullptr);
            }
            if (abs == root)
                for (const std::string& rel : tree.missingQuickOpenFiles()) {
                    const std::string fileAbs = ms::genericUtf8FromPath(root / ms::pathFromUtf8(rel));
                    ms::ProblemListing& l = listing(fileAbs);
                    policySink(l, fileAbs).add(ms::missingFileDiagnostic(0, 0, 0, rel));
                }
            continue;
        }
        const std::string fileAbs = ms::genericUtf8FromPath(abs);
        bool handled = false;
        for (size_t i = 0; i < tree.lists().size() && !handled; ++i) {
            if (tree.lists()[i].path == fileAbs) {
                handled = true;
                if (!listDone[i]) listDone[i] = true, addList(fileAbs, static_cast<int>(i));
            }
        }
        if (handled || addServerList(fileAbs, nullptr)) continue;
        int index = tree.findScript(fileAbs);
        if (index < 0) {
            index = tree.addScript(fileAbs);
            scriptDone.resize(tree.scripts().size(), false);
        }
        if (!scriptDone[static_cast<size_t>(index)]) {
            scriptDone[static_cast<size_t>(index)] = true;
            addScript(fileAbs, index);
        }
    }
    // Problems sorted by path, each file's in the order found: every line of a listing has the
    // listing's path.
    std::stable_sort(
        listings.begin(), listings.end(),
        [](const ms::ProblemListing& a, const ms::ProblemListing& b) { return a.path() < b.path(); });

    size_t counts[3] = {0, 0, 0};
    for (const ms::ProblemListing& l : listings)
        for (ms::Severity s : {ms::Severity::Error, ms::Severity::Warning, ms::Severity::Note})
            counts[static_cast<int>(s)] += l.count(s);
    const std::string summary =
        "检查了 " + std::to_string(files) + " 个文件: " + std::to_string(counts[0]) + " 个错误, " +
        std::to_string(counts[1]) + " 个警告, " + std::to_string(counts[2]) + " 个提示" +
        (unreadable ? ", " + std::to_string(unreadable) + " 个文件无法读取" : "") +
        (unlistedFolders.empty() ? "" : ", " + std::to_string(unlistedFolders.size()) + " 个文件夹无法读取") +
        "\n";
    if (format != "text") std::fputs(summary.c_str(), stderr);
    if (!options.writeBaseline.empty() &&
        !ms::cli::writeOutput(options.writeBaseline, ms::Baseline::write(std::move(recorded)), &error))
        return outputFailed(error);
    if (format == "sarif") {
        if (!ms::cli::writeOutput(options.output, sarifLog(listings), &error)) return outputFailed(error);
    } else if (toStdout) {
        // Piece by piece: the whole listing is never copied into one string.
        for (ms::ProblemListing& l : listings) {
            if (!l.flush()) return outputFailed(error);
            for (const std::string& piece : l.pieces())
                if (!piece.empty() && !write(piece)) return outputFailed(error);
        }
        if (format == "text" && !ms::cli::writeOutput(options.output, summary, &error))
            return outputFailed(error);
    } else {
        std::string out;
        for (const ms::ProblemListing& l : listings)
            for (const std::string& piece : l.pieces()) out += piece;
        if (format == "text") out += summary;
        if (!ms::cli::writeOutput(options.output, out, &error)) return outputFailed(error);
    }
    if (unreadable || !unlistedFolders.empty()) return ms::cli::kExitInputOutput;
    return counts[0] > 0 ? 1 : 0;
}

std::function<int()> setupCheck(CLI::App& command) {
    auto options = std::make_shared<CheckOptions>();
    ms::cli::addTableOptions(command, options->table);
    command
        .add_option("--root", options->root, "The server's Envir folder; default: found from the first path")
        ->type_name("ENVIR");
    command
        .add_option("--format", options->format,
                    "Output format: text, json (an object a line), github (workflow commands that annotate a "
                    "pull request), sarif (SARIF 2.1.0)")
        ->check(CLI::IsMember({"text", "json", "github", "sarif"}));
    command.add_option("-o,--output", options->output, "Write the problems to FILE (- for standard output)")
        ->type_name("FILE");
    command
        .add_option(
            "--config", options->config,
            "The configuration to use; default: mirscript.toml in the Envir folder, else at the server root")
        ->type_name("FILE");
    // One value per flag: the paths that follow are not codes.
    command.add_option("--disable", options->disable, "Switch a code off (repeatable)")
        ->type_name("CODE")
        ->allow_extra_args(false);
    command
        .add_option("--severity", options->severity, "Report a code at LEVEL: error, warning, note or off")
        ->type_name("CODE=LEVEL")
        ->allow_extra_args(false);
    command.add_flag("--warnings-as-errors", options->warningsAsErrors,
                     "Count warnings as errors, in the listing and the exit status");
    command
        .add_option(
            "--baseline", options->baseline,
            "Report only problems not in this saved listing (matched by file, code and the line's text)")
        ->type_name("FILE");
    command.add_option("--write-baseline", options->writeBaseline, "Save the problems found as a baseline")
        ->type_name("FILE");
    command.add_flag("--init", options->init,
                     "Write a commented starter mirscript.toml into the Envir folder and check nothing");
    command
        .add_option("--profile", options->profile,
                    "The engine profile to check with (176, wol, gom, gee, 996, gamem2); default: the "
                    "configuration's "
                    "engine, else the one the tree's files show, else the editor's engine")
        ->type_name("NAME");
    command.add_flag("-v,--verbose", options->verbose, "Say which engine profile was chosen and why");
    command.add_option("paths", options->paths, "Scripts, NPC lists or folders to check")->type_name("PATH");
    command.footer(
        "Exit status: 0 no problem at error level; 1 problems at error level; 2 a usage error, or a check\n"
        "that cannot check (no command data for the engine, an unusable configuration or baseline);\n"
        "4 an input or output failure (a file that cannot be read: over " +
        std::to_string(ms::kMaxScriptFileBytes >> 20) + " MiB or " + std::to_string(ms::kMaxScriptLabels) +
        " labels, no permission,\na FIFO or device; a listing that cannot be written). A file outside any "
        "Envir folder is\n"
        "checked on its own.\n"
        "Codes: undefined-label duplicate-label missing-file empty-condition unbalanced-tag unknown-command\n"
        "wrong-section argument-count unused-label not-gbk unwritten-variable unread-variable\n"
        "undeclared-variable variable-out-of-range shared-variable; against the server's data (see\n"
        "`data`): unknown-item unknown-monster unknown-map unknown-magic broken-map-link.");
    return [options] { return runCheck(*options); };
}

}  // namespace

MS_CLI_COMMAND(check, "check", "Report the problems of scripts and NPC lists, one line each", setupCheck);
