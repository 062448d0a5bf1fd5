// mirscript-cli convert: turns the command words of scripts into English or Chinese, as the
// editor's conversion does, in place, to --output, or from standard input to standard output.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_script_files.h"
#include "cli/cli_table_loader.h"
#include "script/script_converter.h"

namespace {

// Filled in by CLI11 while the command line is parsed, then read once by runConvert; the returned
// closure holds the shared pointer, so these outlive setupConvert.
struct ConvertOptions {
    std::string to;
    ms::cli::TableOptions table;
    ms::cli::ScriptRunOptions run;
};

// A table that fails to load ends the run through fail before any script is read; otherwise
// rewriteScripts calls the lambda once per script with its bytes and takes back the converted text
// and a summary line.
int runConvert(const ConvertOptions& options) {
    // The --to check admits only "english" and "chinese", so every value other than "english" here
    // means Chinese.
    const auto direction =
        options.to == "english" ? ms::ConvertDirection::ToEnglish : ms::ConvertDirection::ToChinese;
    ms::CommandTable table;
    std::string error;
    if (!ms::cli::loadTable(options.table, table, &error)) return ms::cli::fail(error);
    const ms::ScriptConverter converter(table);
    return ms::cli::rewriteScripts(options.run, [&](const std::string& bytes, std::string& summary) {
        const size_t lines = ms::countEditorLines(bytes);
        size_t converted = 0;
        // converted receives how many lines changed, and lines, the editor's count, is the total,
        // giving a summary such as "12 of 40 lines converted to english".
        std::string out = converter.convertCommands(bytes, lines, direction, {}, &converted);
        summary =
            std::to_string(converted) + " of " + std::to_string(lines) + " lines converted to " + options.to;
        return out;
    });
}

std::function<int()> setupConvert(CLI::App& command) {
    auto options = std::make_shared<ConvertOptions>();
    command.add_option("--to", options->to, "Direction of the conversion")
        ->required()
        ->check(CLI::IsMember({"english", "chinese"}));
    ms::cli::addTableOptions(command, options->table);
    ms::cli::addScriptRunOptions(command, options->run);
    return [options] { return runConvert(*options); };
}

}  // namespace

MS_CLI_COMMAND(convert, "convert", "Convert the commands of scripts to English or Chinese", setupConvert);
