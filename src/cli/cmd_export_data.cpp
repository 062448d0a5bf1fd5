// mirscript-cli export-data FILE: writes a command data file back as a source table on stdout,
// so a set can be edited and rebuilt with build-data.
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "commands/command_source.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace ms::cli {
namespace {

// Reads a data file, decrypts it with the shared data-file password, decompresses it, parses the
// rows and writes them back as source table text on standard output.
int runExportData(const Args& args) {
    if (args.size() != 1) return usage("export-data FILE");
    const std::string& path = args[0];
    std::string bytes;
    std::string error;
    // A read that fails without a message still names the path.
    if (!readFileBytes(path, bytes, &error)) return fail(error.empty() ? path + ": cannot read" : error);
    // Decrypting comes before unpacking, the reverse of the order pack uses.
    std::string text = unpackCompressed(decryptBlock(bytes, dataFilePassword()));
    int unreadable = 0;
    std::vector<CommandSourceRow> rows = parseCommandSourceText(text, &unreadable);
    // No readable row is the only sign of a wrong or damaged file, because decrypting and
    // unpacking report nothing themselves.
    if (rows.empty()) return fail(path + ": not a command data file, or it holds no readable command");

    int lossy = 0;
    std::string table = writeCommandSource(rows, &lossy);
    // Both warnings go to standard error and leave the exit status at 0.
    if (unreadable > 0)
        std::fprintf(stderr,
                     "mirscript-cli: %s: %d records after an empty record are not read by the editor and "
                     "were left out\n",
                     path.c_str(), unreadable);
    if (lossy > 0)
        std::fprintf(stderr,
                     "mirscript-cli: %s: %d fields hold bytes that are not GBK text; they were written "
                     "with replacement characters\n",
                     path.c_str(), lossy);
    if (!writeStdout(table)) return fail("cannot write to standard output");
    return 0;
}

}  // namespace
}  // namespace ms::cli

MS_CLI_COMMAND(export_data, "export-data", "export-data FILE", ms::cli::runExportData);
