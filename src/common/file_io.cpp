/*
 * Reads and writes the user's files so that an interrupted save can be detected and undone.
 * writeFileAtomic checks the resolved target and lets the platform layer replace the file whole.
 * Only when the file must keep its identity does it overwrite in place, and first it stores an
 * unfinished-save record holding the old bytes and a fingerprint of the new ones. On a later
 * start, findUnfinishedSaves reads those records from a private folder, drops the ones whose
 * target is whole, and returns the rest for restoreUnfinishedSave or discardUnfinishedSave. The
 * record folder is a process-wide setting read at each use.
 */
#include "common/file_io.h"

#include "common/checksum.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "common/file_platform.h"
#include "common/private_folder.h"
#include "common/utf8_path.h"

namespace ms {

namespace {

// A record that does not begin with exactly this line is refused by parseUnfinishedSaveRecord.
constexpr std::string_view kRecordMagic = "MIRSCRIPT-UNFINISHED-SAVE 2\n";

// Called just before an in-place overwrite when setInPlaceSaveHookForTests has set it; null
// otherwise.
void (*inPlaceHook)(const std::string&) = nullptr;

// A function-local static, so the folder exists before first use; empty means the default private
// folder is used.
std::string& configuredRecordFolder() {
    static std::string folder;
    return folder;
}

// 64-bit FNV-1a, a second fingerprint beside the CRC, so that a file matching only on size and CRC
// is not taken for the new contents.
uint64_t fnv64Of(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Reads a decimal number ended by `end` and advances past it.
bool takeNumber(std::string_view& rest, char end, uint64_t& value) {
    // Needs at least one digit with the end character right after it, and a number at the very end
    // of the text is refused. Example: "12\nrest" with end '\n' yields 12 and leaves "rest".
    const auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc() || p == rest.data() || p == rest.data() + rest.size() || *p != end) return false;
    rest.remove_prefix(static_cast<size_t>(p - rest.data()) + 1);
    return true;
}

bool takeWord(std::string_view& rest, std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
}

bool absolutePath(const std::string& path) {
    return !path.empty() && std::filesystem::path(pathFromUtf8(path)).is_absolute();
}

// The target as the record names it: absolute, its folder's links resolved, so a later start in
// another working folder restores the very file that was being saved.
std::string absoluteTarget(const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // If the path cannot be made absolute, the name stays as given, and the parser will later
    // refuse it if it is relative.
    const fs::path p = fs::absolute(pathFromUtf8(target), ec);
    if (ec) return target;
    const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    // If the folder cannot be resolved, the plain absolute path is used instead.
    return ec ? utf8FromPath(p) : utf8FromPath(folder / p.filename());
}

// What the file holds when the save is over: a file that holds exactly this is not torn.
struct Contents {
    uint64_t size = 0;
    uint32_t crc = 0;
    uint64_t hash = 0;
    bool operator==(const Contents&) const = default;
};

Contents contentsOf(std::string_view bytes) { return {bytes.size(), crc32Of(bytes), fnv64Of(bytes)}; }

}  // namespace

// Layout: the magic line, "target <len>\n<name>\n", "new <size> <crc> <hash>\n", "old <size>
// <crc>\n", the old bytes, then "\nend <crc>\n". The length prefix lets the name hold newlines.
std::string unfinishedSaveRecord(const std::string& target, std::string_view oldBytes,
                                 std::string_view newBytes) {
    const Contents next = contentsOf(newBytes);
    std::string out(kRecordMagic);
    out += "target " + std::to_string(target.size()) + "\n" + target + "\n";
    out += "new " + std::to_string(next.size) + " " + std::to_string(next.crc) + " " +
           std::to_string(next.hash) + "\n";
    out += "old " + std::to_string(oldBytes.size()) + " " + std::to_string(crc32Of(oldBytes)) + "\n";
    out.append(oldBytes);
    // crc32Of(out) is evaluated before the append, so the end CRC covers everything up to the last
    // old byte.
    out += "\nend " + std::to_string(crc32Of(out)) + "\n";
    return out;
}

bool parseUnfinishedSaveRecord(std::string_view bytes, UnfinishedSave& save) {
    std::string_view rest = bytes;
    uint64_t targetSize = 0, oldSize = 0, oldCrc = 0, newCrc = 0, sum = 0;
    Contents next;
    // targetSize below rest.size() leaves room for at least the newline after the name.
    if (!takeWord(rest, kRecordMagic) || !takeWord(rest, "target ") || !takeNumber(rest, '\n', targetSize) ||
        targetSize == 0 || targetSize >= rest.size())
        return false;
    std::string target(rest.substr(0, static_cast<size_t>(targetSize)));
    rest.remove_prefix(static_cast<size_t>(targetSize));
    if (!takeWord(rest, "\nnew ") || !takeNumber(rest, ' ', next.size) || !takeNumber(rest, ' ', newCrc) ||
        !takeNumber(rest, '\n', next.hash) || !takeWord(rest, "old ") || !takeNumber(rest, ' ', oldSize) ||
        !takeNumber(rest, '\n', oldCrc) || oldSize > rest.size())
        return false;
    const std::string_view old = rest.substr(0, static_cast<size_t>(oldSize));
    rest.remove_prefix(static_cast<size_t>(oldSize));
    // summed marks the end of the old bytes, which is the span the end CRC was taken over.
    const size_t summed = bytes.size() - rest.size();
    // Bytes after the end line invalidate the record, and a new CRC above 32 bits is refused
    // before it is narrowed below.
    if (!takeWord(rest, "\nend ") || !takeNumber(rest, '\n', sum) || !rest.empty() || newCrc > UINT32_MAX ||
        sum != crc32Of(bytes.substr(0, summed)) || oldCrc != crc32Of(old))
        return false;
    // A record names the file it was made for in full; a relative name would restore into
    // whatever folder the program happens to start in.
    if (!absolutePath(target) || target.find('\0') != std::string::npos) return false;
    save.target = std::move(target);
    save.oldBytes = std::string(old);
    save.newSize = next.size;
    save.newCrc = static_cast<uint32_t>(newCrc);
    save.newHash = next.hash;
    return true;
}

namespace {

// The save that cannot replace the file: keep the old bytes where a later start finds them, then
// overwrite. The record is removed once the new bytes are synced, or the old ones are back.
bool overwriteKeepingCopy(const std::string& path, const std::string& target, std::string_view bytes,
                          std::string* error) {
    std::string old, why;
    const std::string named = absoluteTarget(target);
    // Reads the whole current file with no size cap, since the record must hold every old byte.
    if (!platform::readRegular(target, old, SIZE_MAX, why)) {
        if (error) *error = why;
        return false;
    }
    // Nothing would change, so no record is made and the file is left untouched.
    if (old == bytes) return true;
    platform::HeldRecord record;
    // The record is created before any byte of the target changes; if it cannot be created, the
    // save is refused.
    if (!platform::createRecord(unfinishedSaveFolder(), unfinishedSaveRecord(named, old, bytes), record,
                                why)) {
        if (error)
            *error =
                path + ": not saved, because no copy of its old contents could be kept first (" + why + ")";
        return false;
    }
    if (inPlaceHook) inPlaceHook(target);
    if (!platform::overwriteInPlace(target, bytes, why)) {
        std::string ignored;
        // The old bytes are written back, and releaseRecord learns whether that worked, so a
        // failed restore keeps the record for the next start.
        const bool restored = platform::overwriteInPlace(target, old, ignored);
        platform::releaseRecord(record, restored);
        if (error) *error = why;
        return false;
    }
    platform::releaseRecord(record, true);
    return true;
}

}  // namespace

bool readFileBytes(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
    std::string why;
    // An empty path is refused before the platform layer, with out cleared.
    if (path.empty()) {
        out.clear();
        if (error) *error = "empty path";
        return false;
    }
    if (platform::readRegular(path, out, maxBytes, why)) return true;
    if (error) *error = why;
    return false;
}

// A missing file and a failed read both give an empty string, the same result as an empty file.
std::string readFileOrEmpty(const std::string& path, size_t maxBytes) {
    std::string out;
    readFileBytes(path, out, nullptr, maxBytes);
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path);
    // Any error from exists counts as absent, and a folder does not count as a file.
    return !p.empty() && std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path);
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty()) return refuse("empty path");
    std::string refused;
    const std::string target = platform::finalTarget(path, &refused);
    // finalTarget gives an empty string when it refuses the path, and its reason is passed on.
    if (target.empty()) return refuse(refused + "; not saved");
    const platform::FileState state = platform::inspect(target);
    switch (state.kind) {
    case platform::FileKind::Directory:
        return refuse(path + ": is a folder, not a file; not written");
    case platform::FileKind::Other:
        return refuse(path + ": is not a regular file, or cannot be reached; not written");
    case platform::FileKind::Missing:
        if (!state.folderWritable)
            return refuse(path + ": permission denied (the folder cannot be written); not saved");
        break;
    case platform::FileKind::Regular:
        if (state.markedReadOnly) return refuse(path + ": the file is read-only; not saved");
        if (!state.mayWrite)
            return refuse(path + ": permission denied (you may not write this file); not saved");
        break;
    }
    // Hard-linked files and files in a folder that cannot be written are overwritten in place:
    // replacing them would split the links or need a new file in the folder.
    const bool inPlace =
        state.kind == platform::FileKind::Regular && (state.links > 1 || !state.folderWritable);
    if (!inPlace) {
        std::string why;
        switch (platform::replaceFile(target, bytes, state, why)) {
        case platform::ReplaceResult::Done:
            return true;
        case platform::ReplaceResult::Failed:
            return refuse(why);
        // The platform could not give the replacement the old file's identity (see
        // carryAttributes), so the in-place path takes over.
        case platform::ReplaceResult::KeepIdentityInPlace:
            break;
        }
    }
    // path is kept for messages, and the resolved target is the file actually written.
    return overwriteKeepingCopy(path, target, bytes, error);
}

void setInPlaceSaveHookForTests(void (*hook)(const std::string& target)) { inPlaceHook = hook; }

void setReplaceSaveHookForTests(void (*hook)(const std::string& target)) {
    platform::setReplaceHookForTests(hook);
}

void removeLeftSaveFiles(const std::string& path) {
    // Stale temporaries are looked for beside the resolved target, not beside a link that points
    // to it.
    if (!path.empty()) platform::removeStaleTemporaries(platform::finalTarget(path));
}

void setUnfinishedSaveFolder(const std::string& folder) { configuredRecordFolder() = folder; }

std::string unfinishedSaveFolder() {
    const std::string& set = configuredRecordFolder();
    if (!set.empty()) return set;
    // privateStateFolder gives an empty string when no private folder can be had.
    const std::string folder = privateStateFolder("unfinished-saves");
    // Unusable: the name still tells where the copies would be, and every use of it is refused.
    return folder.empty() ? platform::defaultStateFolder() + "/unfinished-saves" : folder;
}

std::vector<UnfinishedSave> findUnfinishedSaves(std::vector<std::string>* ignored) {
    namespace fs = std::filesystem;
    std::vector<UnfinishedSave> found;
    std::error_code ec;
    std::vector<std::string> paths;
    // A record writes its bytes into the user's file: only one this user made in a folder nobody
    // else can enter is believed.
    const std::string folder = unfinishedSaveFolder();
    std::string why;
    if (!isPrivateFolder(folder, &why)) {
        // A missing folder is skipped silently; one that exists but is not private is reported,
        // and symlink_status makes a dangling link count as existing.
        if (ignored && fs::exists(fs::symlink_status(pathFromUtf8(folder), ec)))
            ignored->push_back(why + "; the unfinished saves kept there are not used");
        return found;
    }
    // A listing error ends the loop, and clearing ec after each entry keeps a failed remove from
    // ending it.
    for (fs::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8FromPath(it->path().filename());
        const std::string path = utf8FromPath(it->path());
        if (name.starts_with("save-")) paths.push_back(path);
        // A record its writer did not finish: the save had not begun to overwrite anything.
        else if (name.starts_with("tmp-") && !platform::recordInUse(path)) fs::remove(it->path(), ec);
        ec.clear();
    }
    // Sorted by name, so the records come back in a stable order.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (!isPrivateFile(path, &why)) {
            if (ignored) ignored->push_back(why + "; not used");
            continue;
        }
        if (platform::recordInUse(path)) continue;  // a save under way in a running program
        std::string bytes;
        UnfinishedSave save;
        if (!platform::readRegular(path, bytes, SIZE_MAX, why) || !parseUnfinishedSaveRecord(bytes, save))
            continue;
        save.record = path;
        // A file that holds all of its old bytes or all of its new ones was not torn: there is
        // nothing to offer, and the record only goes.
        std::string now;
        // A target that cannot be read now, or holds neither version, is returned as torn.
        if (platform::readRegular(save.target, now, SIZE_MAX, why) &&
            (now == save.oldBytes || contentsOf(now) == Contents{save.newSize, save.newCrc, save.newHash})) {
            discardUnfinishedSave(save);
            continue;
        }
        found.push_back(std::move(save));
    }
    return found;
}

bool restoreUnfinishedSave(const UnfinishedSave& save, std::string* error) {
    std::string why;
    // An existing regular file is overwritten in place to keep its identity; a target that is gone
    // or no longer regular goes through the normal save.
    const bool ok = platform::inspect(save.target).kind == platform::FileKind::Regular
                        ? platform::overwriteInPlace(save.target, save.oldBytes, why)
                        : writeFileAtomic(save.target, save.oldBytes, &why);
    if (!ok) {
        if (error) *error = why;
        return false;
    }
    // The record is removed only after the old bytes are written.
    discardUnfinishedSave(save);
    return true;
}

void discardUnfinishedSave(const UnfinishedSave& save) {
    std::error_code ec;
    std::filesystem::remove(pathFromUtf8(save.record), ec);
}

// Prints the first failure for each path to stderr, once per process, and returns whether this
// call printed. The mutex guards the shared set when several threads report failures.
bool noteWriteFailureOnce(const std::string& path, const std::string& error) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    std::lock_guard<std::mutex> lock(mutex);
    if (!noted.insert(path).second) return false;
    std::fprintf(stderr, "mirscript: %s (later failures to write it are not reported)\n",
                 (error.empty() ? path + ": cannot be written" : error).c_str());
    return true;
}

}  // namespace ms
