#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.
#include <filesystem>
#include <random>
#include <string>

#include "common/file_io.h"
#include "common/utf8_path.h"

namespace ms::test {

// A new, empty folder under the system's temporary folder (mkdtemp is POSIX-only); "" on failure.
inline std::string makeTempFolder(const std::string& prefix) {
    static std::mt19937_64 random{std::random_device{}()};
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / (prefix + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(folder, ec)) return folder.generic_string();
        if (ec) return {};
    }
    return {};
}

// Removes folder with everything in it. Windows refuses to delete a read-only file (the real
// fixtures are read-only, and so are their copies), so those are made writable first.
inline void removeFolderTree(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = pathFromUtf8(folder);
    if (fs::remove_all(root, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

class TempDir {
public:
    TempDir()
        : path_(makeTempFolder("mirscript-test-")) {}
    ~TempDir() {
        if (!path_.empty()) removeFolderTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(pathFromUtf8(file(name)).parent_path());
        ms::writeFileAtomic(file(name), bytes);
        return file(name);
    }

private:
    std::string path_;
};

}  // namespace ms::test
