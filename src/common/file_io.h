#pragma once
// Whole-file reading and saving that keeps the saved file's identity. Paths are native (UTF-8 or
// raw bytes on Linux, UTF-8 on Windows). Reading only accepts regular files and never blocks on a
// FIFO or device; a failed read yields false and an empty out. Nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

// No file the program reads as data (command data, usage counts) is anywhere near this size; a
// larger one is refused before it is read.
inline constexpr size_t kMaxDataFileBytes = size_t{64} << 20;
// The largest script the editor opens and mirscript-cli reads. Real scripts stay below a few MiB;
// much larger files cost the editor about ten times their size in memory and a single line of a
// few GiB aborts the text layout, so they are refused before they are read, with a message.
inline constexpr size_t kMaxScriptFileBytes = size_t{64} << 20;

// Reads a regular file whole. A folder, FIFO, device or socket is refused (without opening it for a
// blocking read), and so is a file larger than maxBytes; *error then names the path and the reason.
bool readFileBytes(const std::string& path, std::string& out, std::string* error = nullptr,
                   size_t maxBytes = SIZE_MAX);
std::string readFileOrEmpty(const std::string& path, size_t maxBytes = SIZE_MAX);
bool fileExists(const std::string& path);  // exists and is not a folder
bool isDirectory(const std::string& path);

// Saves bytes to the file path leads to (through symbolic links), so that a crash leaves either
// the old or the new contents. An existing file keeps its owner, group, mode and hard links:
// normally a short-named temporary file in the same folder is synced and renamed over it, then
// the folder is synced; when that would change the file's identity (more than one link, a folder
// the user may not write, an owner or group that cannot be given to a new file) the file is
// overwritten in place after a synced copy of its old bytes was kept (see findUnfinishedSaves).
// A file the user may not write, or one marked read-only, is refused. On failure the file is
// untouched, no temporary file remains, and *error names the path and the reason.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Removes what saves of path that were killed before they finished left beside it (their
// temporary files, holding the new contents); nothing of a save still under way is touched.
// Every save does this; opening a file does it too.
void removeLeftSaveFiles(const std::string& path);

// An in-place save that never completed (the program was killed or the machine stopped while it
// overwrote the file): the old bytes of target, kept before the overwrite began.
struct UnfinishedSave {
    std::string record;  // where the copy is kept
    std::string target;  // absolute
    std::string oldBytes;
    // What the file holds once the save is over: its size, CRC-32 and 64-bit FNV-1a hash.
    uint64_t newSize = 0;
    uint32_t newCrc = 0;
    uint64_t newHash = 0;
};
// A record's bytes. It is written under a temporary name, synced and only then renamed to a name
// the reader looks at; it ends with a CRC-32 of everything before, so a record cut short or
// damaged is never taken for one:
//   MIRSCRIPT-UNFINISHED-SAVE 2\n target <n>\n <n bytes>\n new <size> <crc32> <fnv64>\n
//   old <n> <crc32>\n <n bytes>\n end <crc32 of all before>\n
std::string unfinishedSaveRecord(const std::string& target, std::string_view oldBytes,
                                 std::string_view newBytes);
// False for anything that is not a whole, checked record naming an absolute path.
bool parseUnfinishedSaveRecord(std::string_view bytes, UnfinishedSave& save);
// The folder that keeps the copies: set by start-up and tests; by default the user's state folder.
void setUnfinishedSaveFolder(const std::string& folder);
std::string unfinishedSaveFolder();
// Copies whose save is not under way in a running process and whose file is torn (neither wholly
// old nor wholly new: the records of those are removed without a word). Records that do not
// check are skipped; the temporary files of records never finished are removed. A folder or
// record that is not this user's alone (another owner, a link, access for others) is never read:
// *ignored gets one sentence for each.
std::vector<UnfinishedSave> findUnfinishedSaves(std::vector<std::string>* ignored = nullptr);
// Writes the old bytes back over target, then forgets the record.
bool restoreUnfinishedSave(const UnfinishedSave& save, std::string* error = nullptr);
void discardUnfinishedSave(const UnfinishedSave& save);
// Tests only: called after the copy is kept, before an in-place overwrite begins.
void setInPlaceSaveHookForTests(void (*hook)(const std::string& target));
// Tests only: called when a save's temporary file is complete, before it replaces the file.
void setReplaceSaveHookForTests(void (*hook)(const std::string& target));

// For files written in the background (settings, usage counts): a failed write is reported once
// per path and run, on standard error, not at every write. True when this call reported it.
bool noteWriteFailureOnce(const std::string& path, const std::string& error);

}  // namespace ms
