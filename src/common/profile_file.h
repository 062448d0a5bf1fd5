#pragma once
// ProfileFile: the settings file jbpz.ini, a Windows profile file in GBK. Every call reads or
// writes the file at once; nothing is cached. A missing file, section or key reads as the
// default; a failed write returns false and leaves the file as it was.
#include <string>
#include <string_view>

#include "common/gbk_text.h"

namespace ms {

class ProfileFile {
public:
    static constexpr size_t kMaxValueLength = 10239;

    explicit ProfileFile(std::string iniPath)
        : path_(std::move(iniPath)) {}
    const std::string& path() const { return path_; }

    // Section and key names are given in UTF-8 (as written in our sources, "行高" included)
    // and stored in GBK; names match without regard to ASCII case. Values are GbkText bytes.
    GbkText readValue(std::string_view section, std::string_view key, std::string_view def = {}) const;
    bool writeValue(std::string_view section, std::string_view key, std::string_view value) const;

    // The same with the value in UTF-8, for paths and texts the program shows.
    std::string readText(std::string_view section, std::string_view key, std::string_view defUtf8 = {}) const;
    bool writeText(std::string_view section, std::string_view key, std::string_view utf8) const;

    // The value's leading decimal number (0 when it has none); def when the key is missing.
    int readInt(std::string_view section, std::string_view key, int def) const;

private:
    std::string path_;
};

// Pure forms over the file's bytes, used by the class and by tests.
bool findProfileValue(std::string_view fileBytes, std::string_view sectionGbk, std::string_view keyGbk,
                      GbkText& value);
std::string setProfileValue(std::string_view fileBytes, std::string_view sectionGbk, std::string_view keyGbk,
                            std::string_view value);

}  // namespace ms
