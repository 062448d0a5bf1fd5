/*
 * Reads one folder's *.txt files with their size and times through the platform's own calls
 * (FindFirstFileW on Windows, opendir and stat calls elsewhere), orders such a listing by one key,
 * tells whether a folder keeps birth times, and turns stored names into UTF-8 for display. On
 * POSIX both listFolder and folderRecordsBirthTime go through statEntry, which fills FileFacts;
 * nativeFolder resolves the folder for each of them.
 */
#include "browser/file_listing.h"

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include "common/windows_api.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "common/gbk_text.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"

namespace ms {

namespace {

bool hasTxtExtension(std::string_view name) {
    // Compares only the last four bytes, so "A.TXT" qualifies and so does a name that is just
    // ".txt".
    return name.size() >= 4 && equalsIgnoreCase(name.substr(name.size() - 4), ".txt");
}

struct FileFacts {
    bool regular = false;
    bool birthRecorded = false;
    FileEntry times;
};

#ifdef _WIN32
// FILETIME counts 100 ns steps from 1601; the listing keeps Unix seconds.
int64_t unixSeconds(const FILETIME& t) {
    const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // Example: 116444736000000000 ticks are 11644473600 seconds, which the subtraction turns into
    // 0.
    return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}
#else
// Facts of one directory entry, relative to the open folder. Symbolic links are followed so a
// linked script lists like the file it names.
bool statEntry(int dirFd, const char* name, FileFacts& out) {
#if defined(__linux__) && defined(STATX_BTIME)
    struct statx sx {};
    if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        out.regular = S_ISREG(sx.stx_mode);
        out.times.size = static_cast<int64_t>(sx.stx_size);
        out.times.modified = sx.stx_mtime.tv_sec;
        // Some file systems report the field but leave it zero: that is no recorded birth time.
        out.birthRecorded = (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec != 0;
        // Without a birth time the status change time stands in, and birthRecorded stays false for
        // folderRecordsBirthTime.
        out.times.created = out.birthRecorded ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        return true;
    }
#endif
    // Reached when statx is not compiled in or fails; flags 0 follows symbolic links like statx
    // above.
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0) return false;
    out.regular = S_ISREG(st.st_mode);
    out.times.size = static_cast<int64_t>(st.st_size);
    out.times.modified = st.st_mtime;
#if defined(__APPLE__) || defined(__FreeBSD__)
    out.times.created = st.st_birthtime;
    out.birthRecorded = true;
#else
    out.times.created = st.st_ctime;
#endif
    return true;
}
#endif

std::string nativeFolder(std::string_view folder) {
    std::string resolved = resolvePath(folder);
    // An empty resolution falls back to the current folder.
    return resolved.empty() ? std::string(".") : resolved;
}

}  // namespace

#ifdef _WIN32
Listing listFolder(std::string_view folder) {
    Listing listing;
    const std::wstring pattern = (pathFromUtf8(nativeFolder(folder)) / L"*").wstring();
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return listing;
    do {
        // Sub-folders are skipped here; the Windows branch makes no further type check.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string name = utf8FromPath(std::filesystem::path(found.cFileName));
        if (!hasTxtExtension(name)) continue;
        FileEntry entry;
        entry.name = name;
        entry.created = unixSeconds(found.ftCreationTime);
        entry.modified = unixSeconds(found.ftLastWriteTime);
        entry.size =
            static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
        listing.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return listing;
}
#else
Listing listFolder(std::string_view folder) {
    Listing listing;
    DIR* dir = ::opendir(nativeFolder(folder).c_str());
    if (!dir) return listing;
    int fd = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !hasTxtExtension(name)) continue;
        // Links and unknown types still go to statEntry, which follows the link; only entries it
        // reports as regular files are kept.
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        FileFacts facts;
        if (!statEntry(fd, e->d_name, facts) || !facts.regular) continue;
        facts.times.name.assign(name);
        listing.push_back(std::move(facts.times));
    }
    ::closedir(dir);
    return listing;
}
#endif

void sortListing(Listing& listing, int mode) {
    // Compares with >, so larger keys come first; stable_sort keeps equal keys in their earlier
    // order.
    auto by = [&](auto key) {
        std::stable_sort(listing.begin(), listing.end(),
                         [key](const FileEntry& a, const FileEntry& b) { return key(a) > key(b); });
    };
    switch (mode) {
    case SortByCreated:
        by([](const FileEntry& e) { return e.created; });
        break;
    case SortByModified:
        by([](const FileEntry& e) { return e.modified; });
        break;
    case SortBySize:
        by([](const FileEntry& e) { return e.size; });
        break;
    default:
        break;
    }
}

#ifdef _WIN32
bool folderRecordsBirthTime(std::string_view) { return true; }  // NTFS and FAT keep creation times
#else
bool folderRecordsBirthTime(std::string_view folder) {
    std::string path = nativeFolder(folder);
    FileFacts facts;
    // Asks about the folder itself, resolved against the working folder, not about any file in it.
    return statEntry(AT_FDCWD, path.c_str(), facts) && facts.birthRecorded;
}
#endif

namespace {
bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte sets the length: 0xE4 gives (0xE4 >> 4) == 0xE, so 3 bytes; a stray
        // continuation byte such as 0x80 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // 0xC0 and 0xC1 could only encode characters below 0x80.
        if (n == 2 && c < 0xC2) return false;  // overlong
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

std::string displayName(std::string_view name) {
    // A name that fails the check goes through toUtf8; a plain ASCII name passes and is returned
    // as it is.
    return isValidUtf8(name) ? std::string(name) : toUtf8(name);
}

}  // namespace ms
