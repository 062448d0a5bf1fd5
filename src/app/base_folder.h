#pragma once
// The one rule for where the program keeps its settings and finds its data, used by the editor and
// every mirscript-cli subcommand. The base folder (jbpz.ini, the usage files) is MIRSCRIPT_HOME when
// set and not empty; else the executable's folder when it holds jbpz.ini or a command data file (a
// portable copy); else the user's configuration folder. A portable folder whose jbpz.ini cannot be
// written (or, without one, that cannot be written itself) gives way to the configuration folder,
// its jbpz.ini copied there unless one is there already. Data files are looked up in the base
// folder, then the executable's folder, then the installed share folder. Folders are UTF-8 and end
// with "/"; an empty executable folder reads as ".".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace ms {

// What the rule depends on outside the disk.
struct LocationInputs {
    std::string homeVariable;      // MIRSCRIPT_HOME ("" when unset)
    std::string executableFolder;  // the running program's folder
    std::string configFolder;      // the user's configuration folder for this program
    std::string userHome;          // the user's home folder
    std::string sharedDataFolder;  // the installed share/mirscript beside the executable's bin/
};

// What the rule asks of the disk; tests give a made-up disk.
struct LocationProbe {
    std::function<bool(const std::string&)> exists;    // anything is at this path
    std::function<bool(const std::string&)> writable;  // this file, or this folder's entries, may be written
    // This existing folder's files may be read as the user's own settings and data (see
    // isTrustedFolder); *why says why not. Unset: every folder may.
    std::function<bool(const std::string&, std::string* why)> trusted;
};

enum class BaseKind {
    Named,               // MIRSCRIPT_HOME
    Portable,            // the executable's folder
    PortableRedirected,  // a portable folder that cannot be written: the configuration folder
    Installed,           // the configuration folder
};

struct Locations {
    BaseKind kind = BaseKind::Installed;
    std::string baseFolder;
    std::vector<std::string> dataFolders;  // lookup order, without repeats
    std::string sharedDataFolder;
    // Default of the folder settings "csml" and "cyml", without a trailing "/": the user's home in
    // the installed layout, else the folder the program runs from (base or executable folder).
    std::string runFolder;
    // PortableRedirected only: the jbpz.ini to copy into the base folder when that has none yet.
    std::string settingsToCopy;
    // Why the folder that would have been the base (MIRSCRIPT_HOME, a portable folder) was passed
    // over because another user may change it; its files are then neither read nor written.
    std::string distrusted;
    // False when not even the configuration folder is this user's: nothing is kept (settings read
    // as defaults, usage counts are not written).
    bool baseUsable = true;

    Settings settings() const;
    // name in the first data folder that has it; else in the base folder (where it would be made).
    std::string dataPath(std::string_view name) const;
    // The folder dataPath(name) lies in.
    std::string dataFolderOf(std::string_view name) const;
    // The command data file's password: "mm" of the settings for the user's own files, the
    // built-in one for the files the package ships (in the shared data folder).
    std::string passwordFor(const std::string& dataPath) const;
};

// The files that make a folder a portable copy.
bool holdsProgramFiles(const std::string& folder, const LocationProbe& probe);

Locations chooseLocations(const LocationInputs& inputs, const LocationProbe& probe);

// This process's inputs: the environment (MIRSCRIPT_HOME, XDG_CONFIG_HOME, HOME; on Windows
// APPDATA, USERPROFILE) and the executable's folder.
LocationInputs currentLocationInputs(const std::string& executableFolder);
LocationProbe diskProbe();

// chooseLocations on the real disk, then makes the configuration folder when it is the base and
// copies a redirected portable jbpz.ini. *notice (when given) gets one sentence for the user when
// this call made the copy, else stays empty; a copy that fails is told too, and the settings then
// read as defaults.
Locations establishLocations(const std::string& executableFolder, std::string* notice = nullptr);

// The README: beside the executable (build tree, portable copy) or in the installed doc folder.
std::string readmePath(const std::string& executableFolder);

}  // namespace ms
