#pragma once
// Name search in the file listing: a name matches when it contains the needle with ASCII letters
// compared without regard to case, starting only at a character start. Rows are 0-based; a search
// that finds nothing, an empty needle or a start past the end gives -1. The search never wraps.
#include <string_view>

#include "browser/file_listing.h"

namespace ms {

bool nameContains(std::string_view displayName, std::string_view needle);

// First row at or after startRow whose display name contains needle.
int findNameFrom(const Listing& listing, std::string_view needle, int startRow);

// "查找下一个": the row after firstSelected (or row 0 when firstSelected < 0).
inline int findNextName(const Listing& listing, std::string_view needle, int firstSelected) {
    return findNameFrom(listing, needle, firstSelected < 0 ? 0 : firstSelected + 1);
}

}  // namespace ms
