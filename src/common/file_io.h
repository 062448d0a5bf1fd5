#pragma once
// Whole-file reading and crash-safe writing. Paths are native (UTF-8 on Linux). Reading a file
// that is missing or unreadable yields false and leaves out empty; nothing throws.
#include <string>
#include <string_view>

namespace ms {

bool readFileBytes(const std::string& path, std::string& out, std::string* error = nullptr);
std::string readFileOrEmpty(const std::string& path);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);

// Writes to a temporary file in the same folder, flushes it, then renames it over path, so a
// crash leaves either the old or the new file. An existing file keeps its permission bits.
// On failure the original is untouched and *error says why, with the path.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace ms
