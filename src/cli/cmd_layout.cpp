// mirscript-cli layout: lays out a GBK NPC dialog read from standard input as the preview does
// and prints one JSON object per run, in layout order.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "app/base_folder.h"
#include "cli/cli_command.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/settings.h"
#include "common/text_codec.h"
#include "preview/dialog_layout.h"

namespace {

// A whole signed 32-bit decimal number, nothing else.
void appendJsonString(std::string& out, std::string_view gbk) {
    // Appends gbk as a UTF-8 JSON string, decoding it piece by piece between zero bytes.
    out.push_back('"');
    // toUtf8 stops at a zero byte, so decode the pieces between zero bytes and escape those.
    size_t start = 0;
    while (true) {
        size_t nul = gbk.find('\0', start);
        std::string utf8 = ms::toUtf8(
            gbk.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        for (unsigned char c : utf8) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
        }
        if (nul == std::string_view::npos) break;
        out += "\\u0000";
        start = nul + 1;
    }
    out.push_back('"');
}

// One JSON object per run, ending in a newline so the runs can be read line by line.
std::string runJson(const ms::DialogRun& run) {
    std::string out = "{\"kind\":\"";
    out += ms::dialogRunKindName(run.kind);
    out += "\",\"x\":" + std::to_string(run.x) + ",\"y\":" + std::to_string(run.y) + ",\"text\":";
    appendJsonString(out, run.text);
    out += ",\"colours\":[";
    for (size_t i = 0; i < run.colours.size(); ++i) {
        char buf[16];
        // Only the low 24 bits are printed, so a colour 0xFF00FF00 appears as "00FF00"; the
        // 16-byte buffer holds the comma, quotes, six digits and the terminator.
        std::snprintf(buf, sizeof buf, "%s\"%06X\"", i ? "," : "",
                      static_cast<unsigned>(run.colours[i] & 0xFFFFFF));
        out += buf;
    }
    out += "],\"name\":";
    appendJsonString(out, run.name);
    out += "}\n";
    return out;
}

struct LayoutOptions {
    // "-" reads standard input, so running without the dialog argument reads from there.
    std::string input = "-";
    std::string output;
    int32_t engine = 0;
    ms::LayoutMetrics metrics;
};

int runLayout(const LayoutOptions& options) {
    std::string text, error;
    // Input is capped at kMaxScriptFileBytes, as scripts are.
    if (!ms::cli::readInput(options.input, text, &error, ms::kMaxScriptFileBytes))
        return ms::cli::fail(error);
    std::string out;
    // Runs come out in the order DialogLayout yields them.
    for (const ms::DialogRun& run : ms::DialogLayout(text, options.metrics, options.engine))
        out += runJson(run);
    return ms::cli::writeOutput(options.output, out, &error) ? 0 : ms::cli::fail(error);
}

std::function<int()> setupLayout(CLI::App& command) {
    auto options = std::make_shared<LayoutOptions>();
    // Defaults are the editor's own settings, from its base folder.
    const ms::Settings settings = ms::cli::locations().settings();
    options->engine = settings.engine();
    options->metrics.lineHeight = settings.lineHeight();
    options->metrics.startX = settings.originX();
    // The 1..3 range is checked only on a value given on the command line; a default taken from
    // the settings is not checked.
    command.add_option("--engine", options->engine, "Server engine (1..3); default: key m2 of jbpz.ini")
        ->type_name("N")
        ->check(CLI::Range(1, 3));
    command.add_option("--line-height", options->metrics.lineHeight, "Line height in pixels")->type_name("H");
    command.add_option("--start-x", options->metrics.startX, "Left edge of the text in pixels")
        ->type_name("X");
    command.add_option("-o,--output", options->output, "Write the runs to FILE (- for standard output)")
        ->type_name("FILE");
    command.add_option("dialog", options->input, "The dialog text (GBK); - or none: standard input")
        ->type_name("FILE");
    return [options] { return runLayout(*options); };
}

}  // namespace

MS_CLI_COMMAND(layout, "layout", "Lay out an NPC dialog as the preview does, one JSON object per run",
               setupLayout);
