// mirscript-cli unpack / pack: the payload of a command data file and back.
#include "cli/cli_command.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace {

// Decrypts, then decompresses, and writes the raw payload to standard output.
int runUnpack(const ms::cli::Args& args) {
    if (args.size() != 1) return ms::cli::usage("unpack FILE");
    std::string bytes, error;
    if (!ms::readFileBytes(args[0], bytes, &error)) return ms::cli::fail("cannot read " + error);
    std::string payload = ms::unpackCompressed(ms::decryptBlock(bytes, ms::cli::dataFilePassword()));
    // An empty result covers both a file that is not a data file and one whose payload is empty.
    if (payload.empty()) return ms::cli::fail(args[0] + ": not a command data file, or its payload is empty");
    return ms::cli::writeStdout(payload) ? 0 : ms::cli::fail("cannot write to standard output");
}

// The reverse of unpack: compresses standard input, then encrypts it; any argument is a usage
// error.
int runPack(const ms::cli::Args& args) {
    if (!args.empty()) return ms::cli::usage("pack < PAYLOAD > FILE");
    std::string packed = ms::packCompressed(ms::cli::readStdin());
    if (packed.empty()) return ms::cli::fail("compression failed");
    std::string block = ms::encryptBlock(packed, ms::cli::dataFilePassword());
    // An empty block from encryption is reported as a payload too large.
    if (block.empty()) return ms::cli::fail("payload too large");
    return ms::cli::writeStdout(block) ? 0 : ms::cli::fail("cannot write to standard output");
}

}  // namespace

MS_CLI_COMMAND(unpack, "unpack", "unpack FILE", runUnpack);
MS_CLI_COMMAND(pack, "pack", "pack < PAYLOAD > FILE", runPack);
