/*
 * Decides where settings, usage counts and command data files live, then prepares that place.
 * chooseLocations is a pure decision over LocationInputs and a LocationProbe, so it runs either on
 * the real disk, through currentLocationInputs and diskProbe, or on a made-up one.
 * establishLocations joins the two, then creates the private base folder and copies a redirected
 * jbpz.ini. The returned Locations serves later lookups, walking dataFolders in order and telling
 * shipped files from the user's own.
 */
#include "app/base_folder.h"

#include <algorithm>
#include <cstdlib>

#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "common/file_platform.h"
#include "common/private_folder.h"

namespace ms {

namespace {
constexpr std::string_view kSettingsName = "jbpz.ini";
// Command data files and usage counts of the three engines.
constexpr std::string_view kProgramFiles[] = {"data1", "data2", "data3", "data21", "data22", "data23"};

// Gives a prefix that names can be appended to: "" becomes "./", "/opt/ms" becomes "/opt/ms/", and
// a trailing "\" is kept.
std::string asFolder(std::string folder) {
    if (folder.empty()) folder = ".";
    if (folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
    return folder;
}

// Keeps a lone root: "/opt/ms//" becomes "/opt/ms", and "/" stays "/".
std::string withoutSlash(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// bin/.. : wherever the package was installed to.
std::string installPrefix(const std::string& executableFolder) {
    // Parent of the executable's folder: "/usr/bin/" gives "/usr", "/bin" gives "", and "bin" or
    // "" gives ".".
    const std::string exe = withoutSlash(executableFolder.empty() ? "." : executableFolder);
    const size_t slash = exe.find_last_of("/\\");
    return slash == std::string::npos ? "." : slash == 0 ? "" : exe.substr(0, slash);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // An empty prefix matches nothing, so an unset shared folder never claims a path in
    // passwordFor.
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}
}  // namespace

Settings Locations::settings() const {
    return Settings(baseUsable ? baseFolder + std::string(kSettingsName) : std::string(), runFolder);
}

std::string Locations::dataFolderOf(std::string_view name) const {
    for (const std::string& folder : dataFolders) {
        const std::string path = folder + std::string(name);
        if (fileExists(path) || isDirectory(path)) return folder;
    }
    // When the name is found nowhere, the answer is the base folder, where the file would be made,
    // unless the base is unusable and a shared folder exists.
    return baseUsable || sharedDataFolder.empty() ? baseFolder : sharedDataFolder;
}

std::string Locations::dataPath(std::string_view name) const {
    return dataFolderOf(name) + std::string(name);
}

std::string Locations::passwordFor(const std::string& path) const {
    // When the shared folder coincides with the base, its files count as the user's own and use
    // the settings' password.
    if (startsWith(path, sharedDataFolder) && sharedDataFolder != baseFolder)
        return std::string(kDefaultCommandPassword);
    return settings().commandPassword();
}

bool holdsProgramFiles(const std::string& folder, const LocationProbe& probe) {
    const std::string base = asFolder(folder);
    if (probe.exists(base + std::string(kSettingsName))) return true;
    return std::any_of(std::begin(kProgramFiles), std::end(kProgramFiles),
                       [&](std::string_view name) { return probe.exists(base + std::string(name)); });
}

Locations chooseLocations(const LocationInputs& inputs, const LocationProbe& probe) {
    Locations out;
    const std::string exe = asFolder(inputs.executableFolder);
    out.sharedDataFolder =
        inputs.sharedDataFolder.empty() ? std::string() : asFolder(inputs.sharedDataFolder);
    // A folder that is not there yet holds nothing to distrust.
    auto trusted = [&probe](const std::string& folder, std::string* why) {
        // With no trusted check every folder passes, and so does a folder that is not there yet;
        // why is filled only on a refusal.
        return !probe.trusted || !probe.exists(folder) || probe.trusted(folder, why);
    };
    std::string why;
    // A distrusted MIRSCRIPT_HOME keeps only its role as runFolder, and settings go to the
    // configuration folder.
    if (!inputs.homeVariable.empty() && !trusted(asFolder(inputs.homeVariable), &why)) {
        out.kind = BaseKind::PortableRedirected;
        out.baseFolder = asFolder(inputs.configFolder);
        out.runFolder = withoutSlash(asFolder(inputs.homeVariable));
        out.distrusted = why;
    } else if (!inputs.homeVariable.empty()) {
        out.kind = BaseKind::Named;
        out.baseFolder = asFolder(inputs.homeVariable);
        out.runFolder = withoutSlash(out.baseFolder);
    } else if (holdsProgramFiles(exe, probe) && !trusted(exe, &why)) {
        out.kind = BaseKind::PortableRedirected;
        out.baseFolder = asFolder(inputs.configFolder);
        out.runFolder = withoutSlash(exe);
        out.distrusted = why;
    } else if (holdsProgramFiles(exe, probe)) {
        const std::string ini = exe + std::string(kSettingsName);
        // An existing jbpz.ini must itself be writable; without one, the folder must allow making
        // it. A read-only ini in a writable folder still redirects and becomes settingsToCopy.
        const bool writable = probe.exists(ini) ? probe.writable(ini) : probe.writable(exe);
        out.kind = writable ? BaseKind::Portable : BaseKind::PortableRedirected;
        out.baseFolder = writable ? exe : asFolder(inputs.configFolder);
        // The server tree of a portable copy is usually beside it, wherever its settings go.
        out.runFolder = withoutSlash(exe);
        if (!writable && probe.exists(ini)) out.settingsToCopy = ini;
    } else {
        out.kind = BaseKind::Installed;
        out.baseFolder = asFolder(inputs.configFolder);
        out.runFolder = withoutSlash(inputs.userHome.empty() ? out.baseFolder : inputs.userHome);
    }
    // Lookup order is base, executable, shared. Empty and distrusted folders are left out and
    // repeats are kept once, so a Portable base equal to the executable's folder appears a single
    // time.
    for (const std::string& folder : {out.baseFolder, exe, out.sharedDataFolder})
        if (!folder.empty() && trusted(folder, nullptr) &&
            std::find(out.dataFolders.begin(), out.dataFolders.end(), folder) == out.dataFolders.end())
            out.dataFolders.push_back(folder);
    return out;
}

LocationInputs currentLocationInputs(const std::string& executableFolder) {
    LocationInputs in;
    in.homeVariable = platform::environmentText("MIRSCRIPT_HOME");
    in.executableFolder = executableFolder;
    in.configFolder = platform::userConfigFolder();
    in.userHome = platform::userHomeFolder();
    in.sharedDataFolder = installPrefix(executableFolder) + "/share/mirscript";
    return in;
}

LocationProbe diskProbe() {
    LocationProbe probe;
    probe.exists = [](const std::string& path) {
        return platform::inspect(path).kind != platform::FileKind::Missing;
    };
    probe.writable = [](const std::string& path) {
        const platform::FileState state = platform::inspect(path);
        // A directory needs only permission to make entries, while a file must also not be marked
        // read-only; any other kind is never writable.
        if (state.kind == platform::FileKind::Directory) return state.mayWrite;
        return state.kind == platform::FileKind::Regular && state.mayWrite && !state.markedReadOnly;
    };
    probe.trusted = [](const std::string& folder, std::string* why) {
        return isTrustedFolder(withoutSlash(folder), why);
    };
    return probe;
}

Locations establishLocations(const std::string& executableFolder, std::string* notice) {
    if (notice) notice->clear();
    Locations out = chooseLocations(currentLocationInputs(executableFolder), diskProbe());
    // Named and Portable bases are used as they are: no folder is made, nothing is copied and the
    // notice stays empty.
    if (out.kind == BaseKind::Named || out.kind == BaseKind::Portable) return out;
    std::string why;
    // A base folder that cannot be made the user's own is not used at all, rather than read while
    // others could change it.
    if (!makePrivateFolders(withoutSlash(out.baseFolder), &why)) {
        // Not even this folder is the user's alone: nothing is read from it or written to it.
        out.baseUsable = false;
        std::erase(out.dataFolders, out.baseFolder);
        if (notice)
            *notice = (out.distrusted.empty() ? std::string() : out.distrusted + "; ") + why +
                      "; settings and usage counts are not kept";
        return out;
    }
    if (notice && !out.distrusted.empty())
        *notice = out.distrusted + "; settings and usage counts are kept in " + withoutSlash(out.baseFolder) +
                  " instead";
    const std::string target = out.baseFolder + std::string(kSettingsName);
    // Copies only for a redirected portable folder, and never over anything already at target, so
    // later starts keep the copied file.
    if (out.settingsToCopy.empty() || fileExists(target) || isDirectory(target)) return out;
    std::string bytes, error;
    // A failed read skips the write, so error tells whichever step failed first.
    const bool copied =
        readFileBytes(out.settingsToCopy, bytes, &error) && writeFileAtomic(target, bytes, &error);
    if (notice)
        *notice = copied ? out.settingsToCopy + " cannot be written; its settings were copied to " + target +
                               ", which is used from now on"
                         : out.settingsToCopy + " cannot be written and could not be copied (" + error +
                               "); settings changes are not kept";
    return out;
}

std::string readmePath(const std::string& executableFolder) {
    const std::string exe = asFolder(executableFolder);
    // The file beside the executable wins; the installed path is returned without checking that it
    // exists.
    if (fileExists(exe + "README.md")) return exe + "README.md";
    return installPrefix(executableFolder) + "/share/doc/mirscript/README.md";
}

}  // namespace ms
