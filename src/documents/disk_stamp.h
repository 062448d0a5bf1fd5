#pragma once
// DiskStamp: what a document's file looked like when the program last read or wrote it, so a
// save can tell whether another program changed the file since. A missing file has an empty
// stamp; nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>

namespace ms {

struct DiskStamp {
    bool known = false;  // false for a document never read from or written to a file
    uint64_t size = 0;
    int64_t modified = 0;  // file time in the file system's own units
    uint64_t hash = 0;     // of the bytes read or written
};

// The stamp of the file at path, which holds bytes (just read or written).
DiskStamp stampFile(const std::string& path, std::string_view bytes);

// True when the file at path exists and its bytes are no longer those stamped. Size and time
// decide first; when they differ the bytes are compared, so a touched but unchanged file is
// not reported. False for an unknown stamp and for a file that no longer exists.
bool changedOnDisk(const DiskStamp& stamp, const std::string& path);

}  // namespace ms
