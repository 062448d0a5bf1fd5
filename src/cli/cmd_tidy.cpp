// mirscript-cli tidy: the editor's "tidy" over whole scripts (tabs to spaces, lines trimmed,
// runs of spaces in command lines collapsed), or with --labels the segment labels it finds.
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_script_files.h"
#include "common/file_io.h"
#include "common/text_codec.h"
#include "script/script_converter.h"

namespace {

constexpr const char* kUsage = "tidy [--labels] [FILE|FOLDER...]";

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

int runTidy(const ms::cli::Args& args) {
    bool labels = false;
    bool optionsDone = false;
    ms::cli::Args paths;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--") optionsDone = true;
        else if (!optionsDone && a == "--labels") labels = true;
        else if (!optionsDone && a.size() > 1 && a[0] == '-')
            return ms::cli::usage(std::string(kUsage) + ": unknown option " + a);
        else paths.push_back(a);
    }

    if (paths.empty()) {
        std::string text;
        if (!ms::cli::readScriptStdin(text)) return 1;
        ms::TidyResult result = ms::tidy(text, ms::countEditorLines(text));
        std::string out;
        if (labels) {
            for (const ms::ScriptLabel& l : result.labels) out += labelLine(l);
        } else {
            out = std::move(result.text);
        }
        return ms::cli::writeStdout(out) ? 0 : ms::cli::fail("cannot write to standard output");
    }

    std::vector<std::string> missing;
    std::vector<std::string> files = ms::cli::collectScriptFiles(paths, &missing);
    int status = 0;
    for (const std::string& m : missing) status = ms::cli::fail(m + ": no such file or folder");

    if (labels) {
        // Several files: each line starts with the file's path and a tab.
        std::string out;
        for (const std::string& path : files) {
            std::string bytes, error;
            if (!ms::readFileBytes(path, bytes, &error)) {
                status = ms::cli::fail(error.empty() ? "cannot read " + path : error);
                continue;
            }
            if (const std::string what = ms::cli::notGbkText(bytes); !what.empty()) {
                status = ms::cli::fail(path + ": not GBK text (" + what + ")");
                continue;
            }
            for (const ms::ScriptLabel& l : ms::tidy(bytes, ms::countEditorLines(bytes)).labels)
                out += (files.size() > 1 ? path + "\t" : std::string()) + labelLine(l);
        }
        if (!ms::cli::writeStdout(out)) return ms::cli::fail("cannot write to standard output");
        return status;
    }

    int rewritten = ms::cli::rewriteFiles(files, [](const std::string& bytes, std::string& summary) {
        const size_t lines = ms::countEditorLines(bytes);
        ms::TidyResult result = ms::tidy(bytes, lines);
        summary =
            std::to_string(lines) + " lines tidied, " + std::to_string(result.labels.size()) + " labels";
        return std::move(result.text);
    });
    return status ? status : rewritten;
}

}  // namespace

MS_CLI_COMMAND(tidy, "tidy", kUsage, runTidy);
