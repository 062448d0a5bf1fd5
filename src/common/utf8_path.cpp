/*
 * Converts between UTF-8 byte strings and std::filesystem paths through their char8_t forms, so no
 * narrow-string code page is involved. A conversion that throws yields an empty path or string.
 */
#include "common/utf8_path.h"

namespace ms {

namespace {
// Copies the char8_t units into a std::string byte for byte, because u8string and string do not
// convert into each other implicitly.
std::string bytesOf(const std::u8string& text) { return std::string(text.begin(), text.end()); }
}  // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    try {
        return std::filesystem::path(
            std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    } catch (const std::exception&) {  // not UTF-8 (Windows only converts)
        return {};
    }
}

std::string utf8FromPath(const std::filesystem::path& path) {
    try {
        return bytesOf(path.u8string());
    } catch (const std::exception&) {  // a Windows name with an unpaired surrogate
        return {};
    }
}

std::string genericUtf8FromPath(const std::filesystem::path& path) {
    try {
        return bytesOf(path.generic_u8string());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace ms
