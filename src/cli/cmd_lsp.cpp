// mirscript-cli lsp: the language server, on standard input and output, for VS Code and any other
// editor with a Language Server Protocol client. The command table and engine profiles are found
// as `check` finds them; messages on standard error are for the client's log.
#include <CLI/CLI.hpp>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/file_io.h"
#include "lsp/lsp_framing.h"
#include "lsp/lsp_server.h"
#include "mirscript_version.h"
#include "script/check_policy.h"
#include "script/command_catalog.h"
#include "script/engine_profile.h"

namespace {

struct LspOptions {
    ms::cli::TableOptions table;
    bool stdio = false;  // what clients pass by habit; standard input and output are all there is
};

// Whatever is there, without waiting for a full buffer: a message may be shorter than one.
long readSome(char* buffer, size_t size) {
#ifdef _WIN32
    return ::_read(0, buffer, static_cast<unsigned>(size));
#else
    return static_cast<long>(::read(0, buffer, size));
#endif
}

// The words a tree is checked against, chosen as `check` chooses them: the settings' engine, else
// the one the tree's files show, else the editor's engine's profile, else its command table.
ms::CommandCatalog catalogFor(const LspOptions& options, const ms::CommandTable& table,
                              const std::string& envir, const ms::CheckPolicy* policy) {
    const std::string folder = ms::cli::profileFolder(options.table);
    std::string name = policy ? policy->engine : std::string();
    if (name.empty() && !envir.empty() && options.table.engine == 0)
        name = ms::detectProfile(folder, envir).name;
    if (name.empty()) {
        const int engine = ms::cli::chosenEngine(options.table);
        std::string index;
        if (engine > 0 && ms::readFileBytes(folder + "/profiles.tsv", index))
            for (const ms::EngineProfile& p : ms::readProfileIndex(index))
                if (p.editorEngine == engine) {
                    name = p.name;
                    break;
                }
    }
    ms::EngineProfile profile;
    std::string error;
    if (!name.empty() && ms::loadEngineProfile(folder, name, profile, &error)) return profile.catalog();
    if (!error.empty())
        std::fprintf(stderr, "mirscript-cli lsp: %s; the command data is used\n", error.c_str());
    return ms::CommandCatalog::fromTable(table);
}

int runLsp(const LspOptions& options) {
    auto table = std::make_shared<ms::CommandTable>();
    std::string error;
    if (!ms::cli::loadTable(options.table, *table, &error)) {
        // Navigation, rename and the label checks still work without command data.
        std::fprintf(stderr, "mirscript-cli lsp: %s; no command help, completion or conversion\n",
                     error.c_str());
        table.reset();
    }
    ms::lsp::ServerSetup setup;
    setup.table = table.get();
    setup.version = MIRSCRIPT_VERSION;
    setup.catalogFor = [options, table](const std::string& envir, const ms::CheckPolicy* policy) {
        return table ? catalogFor(options, *table, envir, policy) : ms::CommandCatalog();
    };
    bool writable = true;
    ms::lsp::Server server(std::move(setup), [&](const std::string& body) {
        if (writable) writable = ms::cli::writeStdout(ms::lsp::frameMessage(body));
    });
    ms::lsp::MessageReader reader;
    char buffer[1 << 16];
    std::string body, why;
    while (!server.exited() && writable) {
        const long n = readSome(buffer, sizeof buffer);
        if (n <= 0) break;  // the client went away
        reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
        for (;;) {
            const auto result = reader.next(body, &why);
            if (result == ms::lsp::MessageReader::Result::NeedMore) break;
            if (result == ms::lsp::MessageReader::Result::BadHeader) server.badHeader(why);
            else server.handle(body);
            if (server.exited()) break;
        }
    }
    return server.exited() ? server.exitCode() : 1;
}

std::function<int()> setupLsp(CLI::App& command) {
    auto options = std::make_shared<LspOptions>();
    ms::cli::addTableOptions(command, options->table);
    command.add_flag("--stdio", options->stdio, "Talk over standard input and output (the only way)");
    command.footer(
        "Speaks the Language Server Protocol 3.17 on standard input and output: diagnostics with the\n"
        "check's codes and the tree's mirscript.toml, definitions, references, rename, command help,\n"
        "completion by pinyin initials, symbols, folding, tidy and conversion. Exit status: 0 after a\n"
        "shutdown request and an exit notification, 1 otherwise.");
    return [options] { return runLsp(*options); };
}

}  // namespace

MS_CLI_COMMAND(lsp, "lsp", "Run the language server for other editors (Language Server Protocol over stdio)",
               setupLsp);
