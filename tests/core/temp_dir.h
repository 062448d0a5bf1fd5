#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.
#include <filesystem>
#include <random>
#include <string>

#include "common/file_io.h"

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

class TempDir {
public:
    TempDir()
        : path_(makeTempFolder("mirscript-test-")) {}
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        ms::writeFileAtomic(file(name), bytes);
        return file(name);
    }

private:
    std::string path_;
};

}  // namespace ms::test
