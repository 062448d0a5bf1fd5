/*
 * Finds the folders, the engine number and the command data file that TableOptions point to, then
 * loads the command table from them. An empty dataDir uses the default locations(). A named folder
 * is passed to chooseLocations as both the home variable and the executable folder, so its
 * jbpz.ini, its data files and its password all come from that one folder. An engine given as a
 * flag wins over key m2. loadTable stops at the first failure and reports it through *error.
 */
#include "cli/cli_table_loader.h"

#include <CLI/CLI.hpp>

#include "app/base_folder.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/settings.h"

namespace ms::cli {

void addTableOptions(CLI::App& command, TableOptions& options) {
    command.add_option("--data", options.dataDir, "Folder of the command data files and jbpz.ini")
        ->type_name("DIR");
    // CLI::Range applies only to the flag, so engine stays 0 when the flag is absent and that 0
    // means "read jbpz.ini".
    command.add_option("--engine", options.engine, "Server engine (1..3); default: key m2 of jbpz.ini")
        ->type_name("N")
        ->check(CLI::Range(1, 3));
}

namespace {

Locations locationsFor(const TableOptions& options) {
    // --data DIR is a folder of its own: its jbpz.ini, its data files, its password.
    if (options.dataDir.empty()) return locations();
    LocationInputs inputs;
    inputs.homeVariable = options.dataDir;
    inputs.executableFolder = options.dataDir;
    return chooseLocations(inputs, diskProbe());
}

}  // namespace

std::string profileFolder(const TableOptions& options) {
    return locationsFor(options).dataFolderOf("profiles") + "/profiles";
}

int chosenEngine(const TableOptions& options) {
    // With --engine 2 this returns 2 without reading jbpz.ini; with 0 it reads the settings of the
    // chosen locations.
    return options.engine > 0 ? options.engine : locationsFor(options).settings().engine();
}

bool loadTable(const TableOptions& options, CommandTable& table, std::string* error) {
    // --data DIR is a folder of its own: its jbpz.ini, its data files, its password.
    Locations named;
    if (!options.dataDir.empty()) {
        LocationInputs inputs;
        inputs.homeVariable = options.dataDir;
        inputs.executableFolder = options.dataDir;
        named = chooseLocations(inputs, diskProbe());
    }
    const Locations& where = options.dataDir.empty() ? locations() : named;
    const Settings settings = where.settings();
    const int engine = options.engine > 0 ? options.engine : settings.engine();
    // The flag was range-checked when parsed, but a value from jbpz.ini was not, so a setting of 0
    // or 7 is caught here.
    if (engine < 1 || engine > 3) {
        *error = settings.path() + ": engine " + std::to_string(engine) + " (key m2) is not 1, 2 or 3";
        return false;
    }
    // For engine 2 the file is named "data2" in the data folder.
    const std::string dataPath = where.dataPath("data" + std::to_string(engine));
    std::string problem;
    // Either a file or a folder of that name counts as present.
    if (!fileExists(dataPath) && !isDirectory(dataPath)) {
        *error = dataPath + ": no command data file for engine " + std::to_string(engine);
        return false;
    }
    if (!table.loadFiles(dataPath, where.baseUsable ? usageFilePath(where.baseFolder, engine) : std::string(),
                         where.passwordFor(dataPath), &problem)) {
        *error = problem;
        return false;
    }
    // A load that succeeds but yields no records is reported as a wrong password or a file that is
    // not command data.
    if (table.count() == 0) {
        *error = dataPath + ": holds no command readable with the password of " + settings.path() +
                 " (a wrong password, or not a command data file)";
        return false;
    }
    return true;
}

}  // namespace ms::cli
