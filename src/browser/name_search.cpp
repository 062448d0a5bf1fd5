#include "browser/name_search.h"

namespace ms {

namespace {
char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool nameContains(std::string_view name, std::string_view needle) {
    // Names and needle are UTF-8, where no character's first byte can equal a continuation byte:
    // a byte-wise match therefore always starts at a character start.
    if (needle.empty() || needle.size() > name.size()) return false;
    for (size_t i = 0; i + needle.size() <= name.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && foldAscii(name[i + k]) == foldAscii(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

int findNameFrom(const Listing& listing, std::string_view needle, int startRow) {
    if (needle.empty() || startRow < 0) return -1;
    for (size_t row = static_cast<size_t>(startRow); row < listing.size(); ++row)
        if (nameContains(displayName(listing[row].name), needle)) return static_cast<int>(row);
    return -1;
}

}  // namespace ms
