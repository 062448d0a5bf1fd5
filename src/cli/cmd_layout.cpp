// mirscript-cli layout: lays out a GBK NPC dialog read from standard input as the preview does
// and prints one JSON object per run, in layout order.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli_command.h"
#include "common/path_resolve.h"
#include "common/settings.h"
#include "common/text_codec.h"
#include "preview/dialog_layout.h"

namespace {

constexpr const char* kUsage = "layout [--engine N] [--line-height H] [--start-x X] < DIALOG";

// A whole signed 32-bit decimal number, nothing else.
bool parseInt32(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || end == text.c_str() || v < INT32_MIN || v > INT32_MAX) return false;
    if (text[0] == ' ' || text[0] == '\t') return false;
    value = static_cast<int32_t>(v);
    return true;
}

void appendJsonString(std::string& out, std::string_view gbk) {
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

std::string runJson(const ms::DialogRun& run) {
    std::string out = "{\"kind\":\"";
    out += ms::dialogRunKindName(run.kind);
    out += "\",\"x\":" + std::to_string(run.x) + ",\"y\":" + std::to_string(run.y) + ",\"text\":";
    appendJsonString(out, run.text);
    out += ",\"colours\":[";
    for (size_t i = 0; i < run.colours.size(); ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s\"%06X\"", i ? "," : "",
                      static_cast<unsigned>(run.colours[i] & 0xFFFFFF));
        out += buf;
    }
    out += "],\"name\":";
    appendJsonString(out, run.name);
    out += "}\n";
    return out;
}

int runLayout(const ms::cli::Args& args) {
    // Defaults are the editor's own settings, from its base folder.
    const ms::Settings settings = ms::Settings::inFolder(ms::cli::baseFolder());
    int32_t engine = settings.engine();
    ms::LayoutMetrics metrics;
    metrics.lineHeight = settings.lineHeight();
    metrics.startX = settings.originX();

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        int32_t* target = a == "--engine"        ? &engine
                          : a == "--line-height" ? &metrics.lineHeight
                          : a == "--start-x"     ? &metrics.startX
                                                 : nullptr;
        if (!target) return ms::cli::usage(std::string(kUsage) + ": unexpected argument " + a);
        if (i + 1 >= args.size()) return ms::cli::usage(std::string(kUsage) + ": " + a + " needs a value");
        if (!parseInt32(args[++i], *target))
            return ms::cli::usage(std::string(kUsage) + ": " + a + " takes a whole number, not " + args[i]);
    }

    std::string text = ms::cli::readStdin();
    std::string out;
    for (const ms::DialogRun& run : ms::DialogLayout(text, metrics, engine)) out += runJson(run);
    return ms::cli::writeStdout(out) ? 0 : ms::cli::fail("cannot write to standard output");
}

}  // namespace

MS_CLI_COMMAND(layout, "layout", kUsage, runLayout);
