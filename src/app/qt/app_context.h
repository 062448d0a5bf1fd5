#pragma once
// AppContext: what start-up finds out about where the program keeps its files, and the settings
// restored from there. Only the shell (app/) reads it; features are handed what they use by
// features.cpp.
#include <string>

#include "app/base_folder.h"
#include "commands/command_table.h"
#include "common/settings.h"

namespace ms {

struct AppContext {
    // Where settings are kept and data found (app/base_folder.h).
    Locations locations;
    // Folder of jbpz.ini and the usage files, UTF-8 with a trailing "/" (locations.baseFolder).
    std::string baseFolder;
    Settings settings() const { return locations.settings(); }
    // The default of the folder settings ("csml", "cyml").
    std::string runFolder() const { return locations.runFolder; }
    // Loads the command table of engine kind from wherever its data file is found.
    bool loadCommands(int kind, CommandTable& table, std::string* problem = nullptr) const;
    // Keeps the usage counts of table as those of engine kind, serialised with other editors.
    void saveUsage(CommandTable& table, int kind) const;
};

AppContext& appContext();

// Sets locations and baseFolder by establishLocations (app/base_folder.h) from the executable's
// folder (UTF-8); returns what the user must be told about the settings file, usually nothing.
std::string initBaseFolder(const std::string& executableFolder);

}  // namespace ms
