#pragma once
// The few file and process calls that differ between POSIX systems and Windows.
// Every function reports failure through its result and an errno-style message; nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms::platform {

enum class FileKind { Missing, Regular, Directory, Other };

struct FileState {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    uint64_t links = 1;
    bool mayWrite = true;         // this process may open the file for writing
    bool markedReadOnly = false;  // nobody may write it (no write permission bit / read-only attribute)
    bool folderWritable = true;   // this process may create and rename entries beside it
    uint32_t mode = 0;            // permission bits (POSIX only)
    uint32_t owner = 0, group = 0;
};

// The file a save of path must change: symbolic links followed, also when the last one dangles.
// Empty, with *refused saying why, when a link on the way may not be followed (mayFollowLink).
std::string finalTarget(const std::string& path, std::string* refused = nullptr);
FileState inspect(const std::string& path);

// Reads a regular file whole without ever waiting on a FIFO or device.
bool readRegular(const std::string& path, std::string& out, size_t maxBytes, std::string& error);

enum class ReplaceResult { Done, KeepIdentityInPlace, Failed };
// Writes bytes to a temporary file beside target, gives it target's owner, group and mode (or the
// default mode for a new file), syncs it, renames it over target and syncs the folder. Returns
// KeepIdentityInPlace, with nothing changed, when the new file could not carry target's identity.
ReplaceResult replaceFile(const std::string& target, std::string_view bytes, const FileState& state,
                          std::string& error);

// Removes the temporary files that saves of target killed before their rename left beside it;
// those of a save still under way stay (POSIX: they are locked; Windows: only those untouched
// for ten minutes go).
void removeStaleTemporaries(const std::string& target);
// Tests only: called in replaceFile once the temporary file is complete, before its rename.
void setReplaceHookForTests(void (*hook)(const std::string& target));

// Overwrites an existing file's contents without replacing the file, and syncs it.
bool overwriteInPlace(const std::string& target, std::string_view bytes, std::string& error);

// A record file only this user can read, created new, written and synced together with its folder,
// and held (locked) until releaseRecord so that other processes can tell it is in use.
struct HeldRecord {
    intptr_t handle = -1;
    std::string path;
};
bool createRecord(const std::string& folder, std::string_view bytes, HeldRecord& record, std::string& error);
void releaseRecord(HeldRecord& record, bool remove);
// True when another process holds the record.
bool recordInUse(const std::string& path);

bool makeFolders(const std::string& folder);
// The per-user folder for program state that must survive a crash.
std::string defaultStateFolder();
// The per-user folder for this program's settings (XDG_CONFIG_HOME or ~/.config, %APPDATA%).
std::string userConfigFolder();
// An environment variable's value as UTF-8; empty when it is not set.
std::string environmentText(const char* name);
// The user's home folder; empty when it cannot be told.
std::string userHomeFolder();
// The folder of the running executable (UTF-8, no trailing separator); "." when it cannot be told.
std::string executableFolder();
// A number naming the user this process runs as, for per-user names (uid; on Windows a hash of
// the user's SID).
unsigned currentUserId();
#ifdef _WIN32
// The process's command line as UTF-8 arguments, the program's name first; empty on failure.
std::vector<std::string> commandLineArguments();
#endif

}  // namespace ms::platform
