#pragma once
// File names are UTF-8 std::string throughout the program, but a std::filesystem::path made from a
// narrow string reads it in the ANSI code page on Windows: every conversion goes through these.
// Text that cannot be converted gives an empty path or string (so the file operation fails with a
// message instead of naming another file); on POSIX systems the bytes pass unchanged.
#include <filesystem>
#include <string>
#include <string_view>

namespace ms {

std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path's name as UTF-8, with the system's own separators.
std::string utf8FromPath(const std::filesystem::path& path);
// The same with '/' for separators, for names shown to the user and compared as text.
std::string genericUtf8FromPath(const std::filesystem::path& path);

}  // namespace ms
