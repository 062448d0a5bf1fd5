// mirscript-cli export-data FILE: writes a command data file back as a source table on stdout,
// so a set can be edited and rebuilt with build-data.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "commands/command_source.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace ms::cli {
namespace {

struct ExportOptions {
    std::string input;
    std::string output;
};

int runExportData(const ExportOptions& options) {
    const std::string& path = options.input;
    const std::string name = path == "-" ? std::string("standard input") : path;
    std::string bytes;
    std::string error;
    if (!readInput(path, bytes, &error, kMaxDataFileBytes)) return fail(error);
    std::string text = unpackCompressed(decryptBlock(bytes, dataFilePassword()));
    int unreadable = 0;
    std::vector<CommandSourceRow> rows = parseCommandSourceText(text, &unreadable);
    if (rows.empty()) return fail(name + ": not a command data file, or it holds no readable command");
    int lossy = 0;
    std::string table = writeCommandSource(rows, &lossy);
    if (unreadable > 0)
        std::fprintf(stderr,
                     "mirscript-cli: %s: %d records after an empty record are not read by the editor and "
                     "were left out\n",
                     name.c_str(), unreadable);
    if (lossy > 0)
        std::fprintf(stderr,
                     "mirscript-cli: %s: %d fields hold bytes that are not GBK text; they were written "
                     "with replacement characters\n",
                     name.c_str(), lossy);
    return writeOutput(options.output, table, &error) ? 0 : fail(error);
}

std::function<int()> setupExportData(CLI::App& command) {
    auto options = std::make_shared<ExportOptions>();
    command.add_option("file", options->input, "Command data file (at most 64 MiB); - for standard input")
        ->required()
        ->type_name("FILE");
    command.add_option("-o,--output", options->output, "Write the table to FILE (- for standard output)")
        ->type_name("FILE");
    return [options] { return runExportData(*options); };
}

}  // namespace
}  // namespace ms::cli

MS_CLI_COMMAND(export_data, "export-data", "Write a command data file as a readable table (TSV)",
               ms::cli::setupExportData);
