// mirscript-cli tidy: the editor's "tidy" over whole scripts (label, marker and command lines
// trimmed, runs of spaces and tabs in command lines made one space; dialog and data lines kept),
// or with --labels the segment labels it finds.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_script_files.h"
#include "common/file_io.h"
#include "common/text_codec.h"
#include "script/script_converter.h"

namespace {

// A label as one output line: UTF-8, with the control bytes a label line can still hold (a lone
// CR, NUL) shown as U+FFFD so that each label stays on its own line.
std::string labelLine(const ms::ScriptLabel& label) {
    std::string utf8, piece;
    const std::string& text = label.label;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && i + 1 < text.size()) {
            piece.append(text, i++, 2);
        } else if (c < 0x20) {
            utf8 += ms::toUtf8(piece) + "\xEF\xBF\xBD";
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(c));
        }
    }
    utf8 += ms::toUtf8(piece);
    return std::to_string(label.line) + "\t" + utf8 + "\n";
}

struct TidyOptions {
    bool labels = false;
    ms::cli::ScriptRunOptions run;
};

int listLabels(const TidyOptions& options) {
    if (options.run.check) return ms::cli::usage("tidy: --check cannot be used with --labels");
    std::string out, error;
    int status = 0;
    const ms::cli::Args& paths = options.run.paths;
    if (paths.empty() || (paths.size() == 1 && paths[0] == "-")) {
        std::string text;
        if (!ms::cli::readScriptStdin(text)) return ms::cli::kExitFailure;
        for (const ms::ScriptLabel& l : ms::tidy(text, ms::countEditorLines(text)).labels)
            out += labelLine(l);
    } else {
        std::vector<std::string> problems;
        std::vector<std::string> files = ms::cli::collectScriptFiles(paths, &problems);
        for (const std::string& p : problems) status = ms::cli::fail(p);
        // Several files: each line starts with the file's path and a tab.
        for (const std::string& path : files) {
            std::string bytes;
            if (!ms::readFileBytes(path, bytes, &error, ms::kMaxScriptFileBytes)) {
                status = ms::cli::fail(error);
                continue;
            }
            if (const std::string what = ms::cli::notGbkText(bytes); !what.empty()) {
                status = ms::cli::fail(path + ": not GBK text (" + what + ")");
                continue;
            }
            for (const ms::ScriptLabel& l : ms::tidy(bytes, ms::countEditorLines(bytes)).labels)
                out += (files.size() > 1 ? path + "\t" : std::string()) + labelLine(l);
        }
    }
    if (!ms::cli::writeOutput(options.run.output, out, &error)) return ms::cli::fail(error);
    return status;
}

int runTidy(const TidyOptions& options) {
    if (options.labels) return listLabels(options);
    return ms::cli::rewriteScripts(options.run, [](const std::string& bytes, std::string& summary) {
        const size_t lines = ms::countEditorLines(bytes);
        ms::TidyResult result = ms::tidy(bytes, lines);
        summary =
            std::to_string(lines) + " lines tidied, " + std::to_string(result.labels.size()) + " labels";
        return std::move(result.text);
    });
}

std::function<int()> setupTidy(CLI::App& command) {
    auto options = std::make_shared<TidyOptions>();
    command.add_flag("--labels", options->labels, "List the segment labels instead of tidying");
    ms::cli::addScriptRunOptions(command, options->run);
    return [options] { return runTidy(*options); };
}

}  // namespace

MS_CLI_COMMAND(tidy, "tidy", "Tidy whole scripts as the editor does, or list their labels", setupTidy);
