#include "common/file_io.h"

#include <algorithm>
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

constexpr std::string_view kRecordMagic = "MIRSCRIPT-UNFINISHED-SAVE 1\n";

void (*inPlaceHook)(const std::string&) = nullptr;

std::string& configuredRecordFolder() {
    static std::string folder;
    return folder;
}

// Record: the magic line, the target's length in bytes and a line end, the target, the old bytes.
std::string recordBytes(const std::string& target, std::string_view oldBytes) {
    std::string out(kRecordMagic);
    out += std::to_string(target.size()) + "\n" + target;
    out.append(oldBytes);
    return out;
}

bool parseRecord(std::string_view bytes, UnfinishedSave& save) {
    if (!bytes.starts_with(kRecordMagic)) return false;
    bytes.remove_prefix(kRecordMagic.size());
    size_t eol = bytes.find('\n');
    if (eol == 0 || eol == std::string_view::npos || eol > 9) return false;
    size_t length = 0;
    for (char c : bytes.substr(0, eol)) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    bytes.remove_prefix(eol + 1);
    if (length == 0 || length > bytes.size()) return false;
    save.target = std::string(bytes.substr(0, length));
    save.oldBytes = std::string(bytes.substr(length));
    return true;
}

// The save that cannot replace the file: keep the old bytes where a later start finds them, then
// overwrite. The record is removed once the new bytes are synced, or the old ones are back.
bool overwriteKeepingCopy(const std::string& path, const std::string& target, std::string_view bytes,
                          std::string* error) {
    std::string old, why;
    if (!platform::readRegular(target, old, SIZE_MAX, why)) {
        if (error) *error = why;
        return false;
    }
    if (old == bytes) return true;
    platform::HeldRecord record;
    if (!platform::createRecord(unfinishedSaveFolder(), recordBytes(target, old), record, why)) {
        if (error)
            *error =
                path + ": not saved, because no copy of its old contents could be kept first (" + why + ")";
        return false;
    }
    if (inPlaceHook) inPlaceHook(target);
    if (!platform::overwriteInPlace(target, bytes, why)) {
        std::string ignored;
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
    if (path.empty()) {
        out.clear();
        if (error) *error = "empty path";
        return false;
    }
    if (platform::readRegular(path, out, maxBytes, why)) return true;
    if (error) *error = why;
    return false;
}

std::string readFileOrEmpty(const std::string& path, size_t maxBytes) {
    std::string out;
    readFileBytes(path, out, nullptr, maxBytes);
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path);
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
    const bool inPlace =
        state.kind == platform::FileKind::Regular && (state.links > 1 || !state.folderWritable);
    if (!inPlace) {
        std::string why;
        switch (platform::replaceFile(target, bytes, state, why)) {
        case platform::ReplaceResult::Done:
            return true;
        case platform::ReplaceResult::Failed:
            return refuse(why);
        case platform::ReplaceResult::KeepIdentityInPlace:
            break;
        }
    }
    return overwriteKeepingCopy(path, target, bytes, error);
}

void setInPlaceSaveHookForTests(void (*hook)(const std::string& target)) { inPlaceHook = hook; }

void setUnfinishedSaveFolder(const std::string& folder) { configuredRecordFolder() = folder; }

std::string unfinishedSaveFolder() {
    const std::string& set = configuredRecordFolder();
    if (!set.empty()) return set;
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
        if (ignored && fs::exists(fs::symlink_status(pathFromUtf8(folder), ec)))
            ignored->push_back(why + "; the unfinished saves kept there are not used");
        return found;
    }
    for (fs::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end; it.increment(ec))
        if (utf8FromPath(it->path().filename()).starts_with("save-"))
            paths.push_back(utf8FromPath(it->path()));
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (!isPrivateFile(path, &why)) {
            if (ignored) ignored->push_back(why + "; not used");
            continue;
        }
        if (platform::recordInUse(path)) continue;  // a save under way in a running program
        std::string bytes;
        UnfinishedSave save;
        if (!platform::readRegular(path, bytes, SIZE_MAX, why) || !parseRecord(bytes, save)) continue;
        save.record = path;
        found.push_back(std::move(save));
    }
    return found;
}

bool restoreUnfinishedSave(const UnfinishedSave& save, std::string* error) {
    std::string why;
    const bool ok = platform::inspect(save.target).kind == platform::FileKind::Regular
                        ? platform::overwriteInPlace(save.target, save.oldBytes, why)
                        : writeFileAtomic(save.target, save.oldBytes, &why);
    if (!ok) {
        if (error) *error = why;
        return false;
    }
    discardUnfinishedSave(save);
    return true;
}

void discardUnfinishedSave(const UnfinishedSave& save) {
    std::error_code ec;
    std::filesystem::remove(pathFromUtf8(save.record), ec);
}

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
