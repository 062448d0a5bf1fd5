#pragma once
// The file listing of the server browser: the "*.txt" files of one folder with their times and
// sizes, in display order. Listing a folder that is missing or unreadable gives an empty listing;
// sub-folders never appear. Times are seconds since the epoch (compared chronologically, shown in
// local time); sizes are 64-bit so files beyond 2 GB list and sort correctly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

struct FileEntry {
    std::string name;      // file name as stored on disk (native bytes), without folder
    int64_t created = 0;   // birth time where the file system records one, else status change time
    int64_t modified = 0;  // last modification time
    int64_t size = 0;      // bytes
};

using Listing = std::vector<FileEntry>;

// Sort keys of the file list, stored under "dqbj". Any other value keeps enumeration order.
enum SortMode : int { SortByCreated = 1, SortByModified = 2, SortBySize = 3 };

// Lists the files of folder whose names end in ".txt" (any letter case), in the order the file
// system yields them. folder may use "\" or "/" and may end with a separator or not; a folder that
// does not exist as written is looked up without regard to letter case.
Listing listFolder(std::string_view folder);

// Orders the listing by the mode's key, newest or largest first. The sort is stable: entries with
// equal keys keep their previous relative order. Modes other than 1, 2, 3 leave it unchanged.
void sortListing(Listing& listing, int mode);

// True when the creation times of files in folder come from a recorded birth time (statx), false
// when the file system keeps none and the status change time stands in for it.
bool folderRecordsBirthTime(std::string_view folder);

// The file name for display: the name itself when it is valid UTF-8, else decoded as GBK (server
// trees unpacked from Windows archives often keep GBK names).
std::string displayName(std::string_view name);

}  // namespace ms
