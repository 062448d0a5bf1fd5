// mirscript-cli build-data SOURCE.tsv OUT: turns a readable command set into a command data file.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "commands/command_source.h"
#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace ms::cli {
namespace {

struct BuildOptions {
    std::string source;
    std::string out;
};

int runBuildData(const BuildOptions& options) {
    const std::string& sourcePath = options.source;
    std::string table;
    std::string error;
    if (!readInput(sourcePath, table, &error, kMaxDataFileBytes)) return fail(error);
    CommandSourceResult source = readCommandSource(table);
    if (!source.ok) return fail(sourcePath + ": " + source.error);

    std::string block = packCompressed(formatCommandSourceText(source.rows));
    if (block.empty()) return fail(sourcePath + ": compression failed");
    const std::string password = dataFilePassword();
    std::string file = encryptBlock(block, password);

    // Read the result back the way the editor does, so a file that would load differently is never written.
    CommandTable check;
    check.loadFromBytes(file, {}, password);
    bool same = check.count() == static_cast<int>(source.rows.size());
    for (int i = 1; same && i <= check.count(); ++i) {
        const CommandRecord& got = check.record(i);
        const CommandRecord& want = source.rows[static_cast<size_t>(i - 1)].record;
        same = got.initials == want.initials && got.keyword == want.keyword &&
               got.chineseName == want.chineseName && got.explanation == want.explanation &&
               got.kind == want.kind && got.signature == want.signature;
    }
    if (!same) return fail(sourcePath + ": the data file would not read back as written");

    return writeOutput(options.out, file, &error) ? 0 : fail(error);
}

std::function<int()> setupBuildData(CLI::App& command) {
    auto options = std::make_shared<BuildOptions>();
    command
        .add_option("source", options->source,
                    "Readable command table (TSV, at most 64 MiB); - for standard input")
        ->required()
        ->type_name("SOURCE.tsv");
    command.add_option("out", options->out, "The data file to write; - for standard output")
        ->required()
        ->type_name("OUT");
    return [options] { return runBuildData(*options); };
}

}  // namespace
}  // namespace ms::cli

MS_CLI_COMMAND(build_data, "build-data", "Build a command data file from a readable table",
               ms::cli::setupBuildData);
