/*
 * Records a file's size, write time and FNV-1a hash of its bytes, and later checks the file
 * against that record. The two cheap stat values are compared first, and the file is read and
 * hashed again only when its size matches but its time differs.
 */
#include "documents/disk_stamp.h"

#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/utf8_path.h"

namespace ms {

namespace {

uint64_t hashBytes(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool statFile(const std::string& path, uint64_t& size, int64_t& modified) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = pathFromUtf8(path);
    if (!fs::is_regular_file(p, ec)) return false;
    size = fs::file_size(p, ec);
    if (ec) return false;
    const auto time = fs::last_write_time(p, ec);
    if (ec) return false;
    modified = static_cast<int64_t>(time.time_since_epoch().count());
    return true;
}

}  // namespace

DiskStamp stampFile(const std::string& path, std::string_view bytes) {
    DiskStamp stamp;
    stamp.known = true;
    stamp.size = bytes.size();
    stamp.hash = hashBytes(bytes);
    uint64_t size = 0;
    // If the file's size differs from the stamped bytes, the time is zeroed so that size and time
    // can never match together and a later check compares the file again.
    if (statFile(path, size, stamp.modified) && size != bytes.size()) stamp.modified = 0;
    return stamp;
}

bool changedOnDisk(const DiskStamp& stamp, const std::string& path) {
    if (!stamp.known) return false;
    uint64_t size = 0;
    int64_t modified = 0;
    if (!statFile(path, size, modified)) return false;
    if (size == stamp.size && modified == stamp.modified) return false;
    if (size != stamp.size) return true;
    std::string bytes;
    // A file that cannot be read counts as unchanged.
    if (!readFileBytes(path, bytes)) return false;
    return hashBytes(bytes) != stamp.hash;
}

}  // namespace ms
