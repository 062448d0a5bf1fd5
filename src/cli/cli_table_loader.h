#pragma once
// Loads the command table exactly as the editor does: files "data<N>" and "data2<N>" in DIR
// (default: the editor's base folder), N from key "m2" of DIR/jbpz.ini unless given.
#include <string>

#include "cli/cli_command.h"
#include "commands/command_table.h"

namespace ms::cli {

struct TableOptions {
    std::string dataDir;  // empty: the base folder
    int engine = 0;       // 0: from jbpz.ini
};

// Takes --data DIR and --engine N out of args (leaving the rest); false with *error on bad usage.
bool takeTableOptions(Args& args, TableOptions& options, std::string* error);
CommandTable loadTable(const TableOptions& options);

}  // namespace ms::cli
