#pragma once
// AppContext: the program's global state, one object for the whole run (created on first use,
// released at exit). Feature code adds its own global state here as one field each.
#include <string>

#include "browser/file_listing.h"
#include "commands/command_table.h"
#include "common/settings.h"
#include "documents/history_list.h"
#include "editing/popup_state.h"
#include "script/segment_index.h"

namespace ms {

struct AppContext {
    // Folder of jbpz.ini and the command data files, UTF-8 with a trailing "/": the folder named
    // by MIRSCRIPT_HOME when that is set, else the executable's folder.
    std::string baseFolder;
    Settings settings() const { return Settings::inFolder(baseFolder); }
    // baseFolder without its trailing "/": the default of the folder settings ("csml", "cyml").
    std::string runFolder() const { return settings().runFolder(); }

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

// Sets baseFolder by baseFolderFor (app/base_folder.h) from the executable's folder (UTF-8).
void initBaseFolder(const std::string& executableFolder);

}  // namespace ms
