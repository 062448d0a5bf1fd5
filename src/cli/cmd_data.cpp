// mirscript-cli data: what the checks know of a server (its items, monsters, maps and magic, and
// the lists that place things on maps), where each came from and what could not be read, so an
// administrator can see why a name is reported unknown. With --uses, every name the tree's
// scripts give in a parameter of one of those kinds, classified against that data.
// Exit status: 0 read (whatever was missing), 1 a source that could not be used, 2 bad usage.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "script/command_catalog.h"
#include "script/tree_index.h"
#include "server/server_checks.h"

namespace {

namespace fs = std::filesystem;

// uses turns on the scan of the tree's scripts; samples caps only how many unknown uses the text
// output lists, and JSON lists them all.
struct DataOptions {
    ms::cli::TableOptions table;
    std::string path;
    std::string format = "text";
    bool uses = false;
    int samples = 20;
};

// The Envir folder path is in or holds (Envir, Mir200/Envir), else path itself.
std::string envirOf(const std::string& given) {
    // ec is shared by every filesystem call below, and each call resets it.
    std::error_code ec;
    // weakly_canonical accepts a path whose tail does not exist; if it still fails, the unresolved
    // text given is made absolute instead.
    fs::path abs = fs::weakly_canonical(ms::pathFromUtf8(ms::resolvePath(given)), ec);
    if (ec) abs = fs::absolute(ms::pathFromUtf8(given));
    // Walks from the path up to the root, and the first component named envir in any letter case
    // wins: /srv/Mir200/Envir/Market_Def/a.txt gives /srv/Mir200/Envir.
    for (fs::path p = abs; !p.empty(); p = p.parent_path()) {
        std::string name = ms::utf8FromPath(p.filename());
        // Lowers ASCII letters only; bytes of non-ASCII names stay as they are.
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (name == "envir") return ms::genericUtf8FromPath(p);
        // At the root, parent_path returns the same path, so this break ends the walk.
        if (p == p.parent_path()) break;
    }
    // A file or a missing path is replaced by its folder before looking inside it, so a server
    // root /srv yields /srv/Mir200/Envir when only that one exists.
    if (!fs::is_directory(abs, ec)) abs = abs.parent_path();
    for (const char* inner : {"Envir", "Mir200/Envir"}) {
        const std::string candidate = ms::resolvePath(ms::genericUtf8FromPath(abs / inner));
        if (fs::is_directory(ms::pathFromUtf8(candidate), ec)) return candidate;
    }
    // Neither inner folder exists, so the folder itself is taken as the Envir folder.
    return ms::genericUtf8FromPath(abs);
}

std::string json(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else out += c;
    }
    return out + "\"";
}

// Chinese label for the text output; a value not listed gives the empty string.
const char* kindLabel(ms::ServerKind k) {
    switch (k) {
    case ms::ServerKind::Item:
        return "物品";
    case ms::ServerKind::Monster:
        return "怪物";
    case ms::ServerKind::Map:
        return "地图";
    case ms::ServerKind::Magic:
        return "技能";
    }
    return "";
}

// The order in which kinds appear in both output formats.
constexpr ms::ServerKind kKinds[] = {ms::ServerKind::Item, ms::ServerKind::Monster, ms::ServerKind::Map,
                                     ms::ServerKind::Magic};

// Tallies for one kind; distinctUnknown is keyed on the raw GBK name, so ten uses of one unknown
// name add ten to unknown but one to the map's size.
struct UseCounts {
    int known = 0, unknown = 0, unjudged = 0;
    std::map<std::string, int> distinctUnknown;  // GBK name -> uses
};

// Kept in scan order for listing; file and name are ready for output.
struct UnknownUse {
    std::string file;  // below the Envir folder
    int line = 0;      // 1-based
    ms::ServerKind kind;
    std::string name;  // UTF-8
};

// Finds the Envir folder, loads what it holds, optionally classifies the scripts' name uses, then
// writes text or JSON to standard output.
int runData(const DataOptions& options) {
    std::error_code ec;
    // A missing path is a usage error, exit status 2, not a failure to read.
    if (!fs::exists(ms::pathFromUtf8(ms::resolvePath(options.path)), ec))
        return ms::cli::usage(options.path + ": no such file or folder");
    const std::string envir = envirOf(options.path);
    const ms::ServerData data = ms::ServerData::load(envir);

    // Indexed by the integer value of a ServerKind.
    UseCounts counts[ms::kServerKindCount];
    std::vector<UnknownUse> unknown;
    int scripts = 0;
    if (options.uses) {
        ms::CommandTable table;
        std::string error;
        // The command table is needed only for --uses, and one that cannot be loaded is reported
        // as a usage error.
        if (!ms::cli::loadTable(options.table, table, &error)) return ms::cli::usage(error);
        const ms::CommandCatalog catalog = ms::CommandCatalog::fromTable(table);
        const ms::NameParameters parameters = ms::NameParameters::fromRecords(table.records());
        ms::TreeIndex tree(&catalog);
        // The tree is indexed from the Envir folder; scripts without a model are skipped and not
        // counted in scripts.
        tree.build(envir);
        for (const ms::TreeScript& s : tree.scripts()) {
            if (!s.model) continue;
            ++scripts;
            const ms::ScriptModel* model = s.model.get();
            for (const ms::NameUse& use : ms::scriptNameUses(
                     model->lineCount(), [model](int n) { return model->lineText(n); }, parameters, data)) {
                UseCounts& c = counts[static_cast<int>(use.kind)];
                // Checked first: a use of a kind with no readable data counts as unjudged whatever
                // use.known says.
                if (!data.knows(use.kind)) {
                    ++c.unjudged;
                } else if (use.known) {
                    ++c.known;
                } else {
                    ++c.unknown;
                    ++c.distinctUnknown[use.name];
                    // use.line is zero-based and stored one-based; the name is converted to UTF-8
                    // for output while distinctUnknown keeps the GBK form.
                    unknown.push_back({s.relative, use.line + 1, use.kind, ms::toUtf8(use.name)});
                }
            }
        }
    }

    std::string out;
    if (options.format == "json") {
        out = "{\"envir\":" + json(envir) + ",\"kinds\":{";
        for (ms::ServerKind k : kKinds) {
            const int i = static_cast<int>(k);
            // A comma goes before every kind whose integer value is not zero; counts is read with
            // the same index.
            if (i) out += ",";
            out += json(ms::serverKindName(k)) + ":{\"known\":" + (data.knows(k) ? "true" : "false") +
                   ",\"count\":" + std::to_string(data.entries(k).size());
            if (options.uses)
                out += ",\"uses\":{\"known\":" + std::to_string(counts[i].known) +
                       ",\"unknown\":" + std::to_string(counts[i].unknown) +
                       ",\"unjudged\":" + std::to_string(counts[i].unjudged) +
                       ",\"distinctUnknown\":" + std::to_string(counts[i].distinctUnknown.size()) + "}";
            out += "}";
        }
        // Only row and file counts of the placement lists are reported, not their contents.
        out += "},\"links\":" + std::to_string(data.links().size()) +
               ",\"monGenRows\":" + std::to_string(data.monGen().size()) +
               ",\"npcRows\":" + std::to_string(data.npcs().size()) +
               ",\"merchantRows\":" + std::to_string(data.merchants().size()) +
               ",\"monItemFiles\":" + std::to_string(data.monItemFiles()) +
               ",\"monItemRows\":" + std::to_string(data.monItemRows()) + ",\"sources\":[";
        for (size_t i = 0; i < data.sources().size(); ++i) {
            const ms::DataSource& s = data.sources()[i];
            out += (i ? "," : "") + std::string("{\"path\":") + json(s.path) + ",\"what\":" + json(s.what) +
                   ",\"count\":" + std::to_string(s.count) + ",\"read\":" + (s.read ? "true" : "false") + "}";
        }
        out += "],\"problems\":[";
        for (size_t i = 0; i < data.problems().size(); ++i) {
            const ms::DataProblem& p = data.problems()[i];
            out += (i ? "," : "") + std::string("{\"path\":") + json(p.path) +
                   ",\"line\":" + std::to_string(p.line) + ",\"message\":" + json(p.message) + "}";
        }
        out += "]";
        if (options.uses) {
            out += ",\"scripts\":" + std::to_string(scripts) + ",\"unknownUses\":[";
            for (size_t i = 0; i < unknown.size(); ++i)
                out += (i ? "," : "") + std::string("{\"file\":") + json(unknown[i].file) +
                       ",\"line\":" + std::to_string(unknown[i].line) +
                       ",\"kind\":" + json(ms::serverKindName(unknown[i].kind)) +
                       ",\"name\":" + json(unknown[i].name) + "}";
            out += "]";
        }
        out += "}\n";
    } else {
        out = "服务器数据: " + envir + "\n";
        for (ms::ServerKind k : kKinds) {
            const int i = static_cast<int>(k);
            out += std::string("  ") + kindLabel(k) + ": ";
            out += data.knows(k) ? std::to_string(data.entries(k).size()) + " 个"
                                 : "未知 (没有可读的来源, 不检查)";
            // The link count is shown only beside maps, and only when map data was read.
            if (k == ms::ServerKind::Map && data.knows(k))
                out += ", 连接 " + std::to_string(data.links().size()) + " 条";
            if (options.uses)
                out += "; 脚本中使用: 已知 " + std::to_string(counts[i].known) + ", 未知 " +
                       std::to_string(counts[i].unknown) + " (" +
                       std::to_string(counts[i].distinctUnknown.size()) + " 个不同的名字), 未判断 " +
                       std::to_string(counts[i].unjudged);
            out += "\n";
        }
        out += "  MonGen.txt " + std::to_string(data.monGen().size()) + " 行, Npcs.txt " +
               std::to_string(data.npcs().size()) + " 行, Merchant.txt " +
               std::to_string(data.merchants().size()) + " 行, MonItems " +
               std::to_string(data.monItemFiles()) + " 个文件 " + std::to_string(data.monItemRows()) +
               " 行\n";
        out += "来源:\n";
        if (data.sources().empty()) out += "  (没有)\n";
        for (const ms::DataSource& s : data.sources())
            out += "  " + s.path + ": " + (s.read ? std::to_string(s.count) : std::string("未读取")) + "\n";
        if (!data.problems().empty()) out += "问题:\n";
        for (const ms::DataProblem& p : data.problems())
            out += "  " + p.path + (p.line ? ":" + std::to_string(p.line) : "") + ": " + p.message + "\n";
        if (options.uses) {
            out += "检查了 " + std::to_string(scripts) + " 个脚本";
            // The heading appears only when some use is unknown, and names the cap from --samples.
            if (!unknown.empty()) out += "; 未知的名字 (最多 " + std::to_string(options.samples) + " 个):";
            out += "\n";
            int shown = 0;
            for (const UnknownUse& u : unknown) {
                // With samples 20 the first 20 uses are printed; a samples of 0 or below prints
                // none.
                if (shown++ >= options.samples) break;
                out += "  " + u.file + ":" + std::to_string(u.line) + ": " + kindLabel(u.kind) + " " +
                       u.name + "\n";
            }
        }
    }
    std::string error;
    if (!ms::cli::writeOutput("-", out, &error)) return ms::cli::fail(error);
    // The report is written first; any problem recorded while loading then makes the exit status
    // kExitFailure, even though the output is complete.
    return data.problems().empty() ? 0 : ms::cli::kExitFailure;
}

std::function<int()> setupData(CLI::App& command) {
    auto options = std::make_shared<DataOptions>();
    ms::cli::addTableOptions(command, options->table);
    command.add_option("path", options->path, "The server's Envir folder, its root, or a file in it")
        ->required()
        ->type_name("PATH");
    command.add_option("--format", options->format, "Output format: text or json")
        ->check(CLI::IsMember({"text", "json"}));
    command.add_flag("--uses", options->uses,
                     "Also classify every item, monster, map and magic name the tree's scripts use");
    // Takes any integer; no range is checked.
    command.add_option("--samples", options->samples, "Unknown uses to list in text (default 20)");
    command.footer(
        "Exit status: 0 read; 1 a source was there but could not be used (see its problem); 2 usage.");
    return [options] { return runData(*options); };
}

}  // namespace

MS_CLI_COMMAND(data, "data",
               "List the server's items, monsters, maps and magic the checks know, and their sources",
               setupData);
