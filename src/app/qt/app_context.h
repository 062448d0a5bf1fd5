#pragma once
// AppContext: the program's global state, one object for the whole run (created on first use,
// released at exit). Feature code adds its own global state here as one field each.
#include <string>

#include "app/base_folder.h"
#include "browser/file_listing.h"
#include "commands/command_table.h"
#include "common/settings.h"
#include "documents/history_list.h"
#include "editing/popup_state.h"
#include "script/segment_index.h"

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
    bool loadCommands(int kind, std::string* problem = nullptr);

    CommandTable commands;
    int engineKind = 2;  // 2 blue, 3 sky (1 only through the settings file)
    int lockedLine = 0;  // 0-based line after which the preview reads its dialog
    bool conversionRunning = false;

    // Settings restored at start-up.
    std::string dialogFolder;       // initial folder of the file dialogs ("csml")
    int sortMode = 1;               // file list order ("dqbj"): 1 created, 2 modified, 3 size
    int startX = 0;                 // preview origin ("x")
    int topOffset = 0;              // preview origin ("y")
    std::string backgroundPicture;  // bytes of the picture named by "bj"
    // The server root (the folder holding "Mir200"): what the browser's root box shows, typed or
    // picked; start-up takes it from "cyml".
    std::string serverRoot;

    // Feature state (one line each).
    SegmentIndex segments;  // labels seen in the scripts, shown in the segment list
    PopupState popup;       // what the command popup lists (matches, page, section mode)
    Listing fileListing;    // files of the browser folder, in display order (row k = entry k)
    HistoryList history;    // files opened, as the history combo lists them
};

AppContext& appContext();

// Sets locations and baseFolder by establishLocations (app/base_folder.h) from the executable's
// folder (UTF-8); returns what the user must be told about the settings file, usually nothing.
std::string initBaseFolder(const std::string& executableFolder);

}  // namespace ms
