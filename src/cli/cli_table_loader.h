#pragma once
// Loads the command table exactly as the editor does: files "data<N>" and "data2<N>" in DIR
// (default: the editor's base folder), N from key "m2" of DIR/jbpz.ini unless given. A table that
// cannot be had (no data file, an unusable one, a wrong password, an engine outside 1..3) is an
// error with a message naming the file.
#include <string>

#include "cli/cli_command.h"
#include "commands/command_table.h"

namespace ms::cli {

struct TableOptions {
    std::string dataDir;  // empty: the base folder
    int engine = 0;       // 0: from jbpz.ini
};

// Declares --data DIR and --engine N (1..3) on a subcommand.
void addTableOptions(CLI::App& command, TableOptions& options);
// The folder of the engine profiles (profiles.tsv and a table per profile) beside the data files.
std::string profileFolder(const TableOptions& options);
// The editor's engine number: the one given, else key m2 of jbpz.ini.
int chosenEngine(const TableOptions& options);
// False with *error when no usable command table was found.
bool loadTable(const TableOptions& options, CommandTable& table, std::string* error);

}  // namespace ms::cli
