// mirscript-cli convert: rewrites the command words of whole scripts between the Chinese command
// names and the English keywords, with the command table the editor would load.
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_script_files.h"
#include "cli/cli_table_loader.h"
#include "script/script_converter.h"

namespace {

constexpr const char* kUsage = "convert --to english|chinese [--data DIR] [--engine N] [FILE|FOLDER...]";

int runConvert(const ms::cli::Args& input) {
    ms::cli::Args args = input;
    ms::cli::TableOptions options;
    std::string error;
    if (!ms::cli::takeTableOptions(args, options, &error))
        return ms::cli::usage(std::string(kUsage) + ": " + error);

    std::string to;
    ms::cli::Args paths;
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--to") {
            if (i + 1 >= args.size()) return ms::cli::usage(std::string(kUsage) + ": --to needs a value");
            to = args[++i];
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            return ms::cli::usage(std::string(kUsage) + ": unknown option " + a);
        } else {
            paths.push_back(a);
        }
    }
    if (to != "english" && to != "chinese") return ms::cli::usage(kUsage);
    const auto direction =
        to == "english" ? ms::ConvertDirection::ToEnglish : ms::ConvertDirection::ToChinese;

    ms::CommandTable table = ms::cli::loadTable(options);
    if (table.count() == 0)
        return ms::cli::fail("no command table found (data file of the engine in " +
                             (options.dataDir.empty() ? ms::cli::baseFolder() : options.dataDir) + ")");
    const ms::ScriptConverter converter(table);

    if (paths.empty()) {
        std::string text;
        if (!ms::cli::readScriptStdin(text)) return 1;
        std::string out = converter.convertCommands(text, ms::countEditorLines(text), direction);
        return ms::cli::writeStdout(out) ? 0 : ms::cli::fail("cannot write to standard output");
    }

    std::vector<std::string> missing;
    std::vector<std::string> files = ms::cli::collectScriptFiles(paths, &missing);
    int status = 0;
    for (const std::string& m : missing) status = ms::cli::fail(m + ": no such file or folder");
    int rewritten = ms::cli::rewriteFiles(files, [&](const std::string& bytes, std::string& summary) {
        const size_t lines = ms::countEditorLines(bytes);
        size_t converted = 0;
        std::string out = converter.convertCommands(bytes, lines, direction, {}, &converted);
        summary = std::to_string(converted) + " of " + std::to_string(lines) + " lines converted to " + to;
        return out;
    });
    return status ? status : rewritten;
}

}  // namespace

MS_CLI_COMMAND(convert, "convert", kUsage, runConvert);
