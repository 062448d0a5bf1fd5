// mirscript-cli unpack / pack: the payload of a command data file and back.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace {

struct PackOptions {
    std::string input = "-";
    std::string output;
};

void addInputOutput(CLI::App& command, PackOptions& options, const char* inputHelp, bool inputRequired) {
    auto* input = command.add_option("file", options.input, inputHelp)->type_name("FILE");
    if (inputRequired) input->required();
    command.add_option("-o,--output", options.output, "Write the result to FILE (- for standard output)")
        ->type_name("FILE");
}

int runUnpack(const PackOptions& options) {
    std::string bytes, error;
    if (!ms::cli::readInput(options.input, bytes, &error, ms::kMaxDataFileBytes)) return ms::cli::fail(error);
    std::string payload = ms::unpackCompressed(ms::decryptBlock(bytes, ms::cli::dataFilePassword()));
    if (payload.empty())
        return ms::cli::fail((options.input == "-" ? std::string("standard input") : options.input) +
                             ": not a command data file, or its payload is empty");
    return ms::cli::writeOutput(options.output, payload, &error) ? 0 : ms::cli::fail(error);
}

int runPack(const PackOptions& options) {
    std::string payload, error;
    if (!ms::cli::readInput(options.input, payload, &error, ms::kMaxDataFileBytes))
        return ms::cli::fail(error);
    std::string packed = ms::packCompressed(payload);
    if (packed.empty()) return ms::cli::fail("compression failed");
    std::string block = ms::encryptBlock(packed, ms::cli::dataFilePassword());
    if (block.empty()) return ms::cli::fail("payload too large");
    return ms::cli::writeOutput(options.output, block, &error) ? 0 : ms::cli::fail(error);
}

std::function<int()> setupUnpack(CLI::App& command) {
    auto options = std::make_shared<PackOptions>();
    addInputOutput(command, *options, "Command data file (at most 64 MiB); - for standard input", true);
    return [options] { return runUnpack(*options); };
}

std::function<int()> setupPack(CLI::App& command) {
    auto options = std::make_shared<PackOptions>();
    addInputOutput(command, *options, "Payload to pack; - or none: standard input", false);
    return [options] { return runPack(*options); };
}

}  // namespace

MS_CLI_COMMAND(unpack, "unpack", "Print the payload of a command data file", setupUnpack);
MS_CLI_COMMAND(pack, "pack", "Pack a payload into a command data file", setupPack);
