#include "cli/cli_table_loader.h"

#include "common/path_resolve.h"
#include "common/settings.h"

namespace ms::cli {

bool takeTableOptions(Args& args, TableOptions& options, std::string* error) {
    Args rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data" || a == "--engine") {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--data") {
                options.dataDir = v;
            } else {
                if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) {
                    *error = "--engine takes a positive number";
                    return false;
                }
                options.engine = readInteger(v);
            }
        } else {
            rest.push_back(a);
        }
    }
    args = rest;
    return true;
}

CommandTable loadTable(const TableOptions& options) {
    std::string dir = options.dataDir.empty() ? baseFolder() : options.dataDir;
    const Settings settings = Settings::inFolder(dir);
    int engine = options.engine > 0 ? options.engine : settings.engine();
    CommandTable table;
    table.load(dir, engine, settings.commandPassword());
    return table;
}

}  // namespace ms::cli
