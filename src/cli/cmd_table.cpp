// mirscript-cli table: the command table the editor would load, one tab-separated line per
// record: number, initials, keyword, Chinese name, explanation (UTF-8, escaped), usage count.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_table_loader.h"
#include "common/text_codec.h"

namespace {

// A backslash becomes two and a tab, CR or LF becomes a backslash and a letter, so one field can
// never split a line or a column: a field holding a backslash followed by t stays apart from one
// holding a tab.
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

struct TableRun {
    ms::cli::TableOptions table;
    // Output destination; "-" means standard output.
    std::string output;
};

int runTable(const TableRun& options) {
    ms::CommandTable table;
    std::string error;
    // A table that cannot be loaded ends the run before anything is written.
    if (!ms::cli::loadTable(options.table, table, &error)) return ms::cli::fail(error);
    std::string out;
    // Records are numbered from 1 to count, and that number starts each line.
    for (int i = 1; i <= table.count(); ++i) {
        const ms::CommandRecord& r = table.record(i);
        out += std::to_string(i);
        for (const std::string* f : {&r.initials, &r.keyword, &r.chineseName, &r.explanation})
            out += "\t" + escapeField(ms::toUtf8(*f));
        out += "\t" + std::to_string(r.usageCount) + "\n";
    }
    // The whole table is built in memory and written in one call.
    return ms::cli::writeOutput(options.output, out, &error) ? 0 : ms::cli::fail(error);
}

std::function<int()> setupTable(CLI::App& command) {
    auto options = std::make_shared<TableRun>();
    ms::cli::addTableOptions(command, options->table);
    command.add_option("-o,--output", options->output, "Write the table to FILE (- for standard output)")
        ->type_name("FILE");
    return [options] { return runTable(*options); };
}

}  // namespace

MS_CLI_COMMAND(table, "table", "Print the command table the editor would load", setupTable);
