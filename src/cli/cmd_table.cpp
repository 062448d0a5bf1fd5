// mirscript-cli table: prints the command table the editor would load, one record per line.
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/text_codec.h"

namespace {

std::string escapeField(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

int runTable(const ms::cli::Args& input) {
    ms::cli::Args args = input;
    ms::cli::TableOptions options;
    std::string error;
    if (!ms::cli::takeTableOptions(args, options, &error))
        return ms::cli::usage("table [--data DIR] [--engine N]: " + error);
    if (!args.empty()) return ms::cli::usage("table [--data DIR] [--engine N]");
    ms::CommandTable table = ms::cli::loadTable(options);
    std::string out;
    for (int i = 1; i <= table.count(); ++i) {
        const ms::CommandRecord& r = table.record(i);
        out += std::to_string(i);
        for (const std::string* f : {&r.initials, &r.keyword, &r.chineseName, &r.explanation})
            out += "\t" + escapeField(ms::toUtf8(*f));
        out += "\t" + std::to_string(r.usageCount) + "\n";
    }
    return ms::cli::writeStdout(out) ? 0 : ms::cli::fail("cannot write to standard output");
}

}  // namespace

MS_CLI_COMMAND(table, "table", "table [--data DIR] [--engine N]", runTable);
