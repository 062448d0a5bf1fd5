// mirscript-cli build-data SOURCE.tsv OUT: turns a readable command set into a command data file.
#include <string>

#include "cli/cli_command.h"
#include "commands/command_source.h"
#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace ms::cli {
namespace {

// The source must parse, compress to a non-empty block and decode back to identical records; only
// then is OUT written.
int runBuildData(const Args& args) {
    if (args.size() != 2) return usage("build-data SOURCE.tsv OUT");
    const std::string& sourcePath = args[0];
    const std::string& outPath = args[1];

    std::string table;
    std::string error;
    // readFileBytes may fail without a message, so a generic one is given.
    if (!readFileBytes(sourcePath, table, &error))
        return fail(error.empty() ? sourcePath + ": cannot read" : error);
    CommandSourceResult source = readCommandSource(table);
    if (!source.ok) return fail(sourcePath + ": " + source.error);

    std::string block = packCompressed(formatCommandSourceText(source.rows));
    if (block.empty()) return fail(sourcePath + ": compression failed");
    const std::string password = dataFilePassword();
    std::string file = encryptBlock(block, password);

    // Read the result back the way the editor does, so a file that would load differently is never written.
    CommandTable check;
    // No usage file is passed, so only the data itself is decoded, with the same password used to
    // encrypt it.
    check.loadFromBytes(file, {}, password);
    // The counts must match first; table records are numbered from 1, so record i is compared with
    // source row i-1.
    bool same = check.count() == static_cast<int>(source.rows.size());
    for (int i = 1; same && i <= check.count(); ++i) {
        const CommandRecord& got = check.record(i);
        const CommandRecord& want = source.rows[static_cast<size_t>(i - 1)].record;
        same = got.initials == want.initials && got.keyword == want.keyword &&
               got.chineseName == want.chineseName && got.explanation == want.explanation &&
               got.kind == want.kind && got.signature == want.signature;
    }
    // On a mismatch nothing is written, so an existing OUT stays as it was.
    if (!same) return fail(sourcePath + ": the data file would not read back as written");

    // The file is written atomically, so a failed write does not leave OUT half-written.
    if (!writeFileAtomic(outPath, file, &error))
        return fail(error.empty() ? outPath + ": cannot write" : error);
    return 0;
}

}  // namespace
}  // namespace ms::cli

MS_CLI_COMMAND(build_data, "build-data", "build-data SOURCE.tsv OUT", ms::cli::runBuildData);
