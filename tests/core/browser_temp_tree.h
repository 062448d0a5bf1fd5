#pragma once
// A temporary folder holding a copy of one real server tree, removed when the test ends.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace browser_test {

namespace fs = std::filesystem;

class TempTree {
public:
    // Copies fixtures/real/<server> (for example "MirServer") into a fresh temporary folder.
    // Never throws, so the destructor always removes the folder; without the fixture the tree
    // stays empty and missingFixture() says so (the test then skips).
    explicit TempTree(const std::string& server = {}) {
        root_ = ms::test::makeTempFolder("mirscript-browser-");
        if (root_.empty()) ADD_FAILURE() << "no temporary folder";
        if (server.empty()) return;
        const fs::path source = fs::path(MIRSCRIPT_FIXTURES) / server;
        std::error_code ec;
        if (!fs::is_directory(source, ec)) {
            missing_ = true;
            return;
        }
        fs::copy(source, root_, fs::copy_options::recursive, ec);
        if (ec) ADD_FAILURE() << "copying " << source << ": " << ec.message();
    }
    bool missingFixture() const { return missing_; }
    ~TempTree() {
        if (!root_.empty()) ms::test::removeFolderTree(root_);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    void write(const std::string& rel, const std::string& bytes) const {
        const fs::path native = ms::pathFromUtf8(path(rel));
        fs::create_directories(native.parent_path());
        std::ofstream(native, std::ios::binary) << bytes;
    }

private:
    std::string root_;
    bool missing_ = false;
};

// Skips the running test when the real fixtures are not there (CI refuses to run without them).
#define SKIP_WITHOUT_FIXTURE(tree)                                                                           \
    if ((tree).missingFixture()) GTEST_SKIP() << "real fixtures not present"

// Local date and time to seconds since the epoch.
inline int64_t localSeconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

inline void setModified(const std::string& file, int64_t seconds) {
    utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(::utime(file.c_str(), &times), 0) << file;
}

}  // namespace browser_test
