/*
 * Reads and writes the window placement as key=value lines. One table of keys and int member
 * pointers drives both directions, so reading and writing use the same names; the maximized flag
 * is a bool and is handled separately.
 */
#include "common/window_placement_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "common/file_io.h"
#include "common/file_platform.h"
#include "common/path_resolve.h"

namespace ms {

namespace {

// Pairs a key with a pointer to an int member of WindowPlacement, so one loop can read or write
// any of them.
struct Field {
    std::string_view key;
    int WindowPlacement::*value;
};

constexpr Field kFields[] = {
    {"x", &WindowPlacement::x},
    {"y", &WindowPlacement::y},
    {"width", &WindowPlacement::width},
    {"height", &WindowPlacement::height},
    {"left-panel", &WindowPlacement::leftPanelWidth},
    {"bottom-panel", &WindowPlacement::bottomPanelHeight},
};

}  // namespace

std::string windowPlacementPath() { return platform::userConfigFolder() + "/window.ini"; }

bool readWindowPlacement(const std::string& path, WindowPlacement& placement) {
    std::string bytes;
    if (!fileExists(path) || !readFileBytes(path, bytes, nullptr, 1 << 16)) return false;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Strips a trailing carriage return so files with CRLF line ends parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view text = line.substr(equals + 1);
        int number = 0;
        const auto [after, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The value must be a whole integer with nothing after it, so "12px" or an empty value is
        // skipped and that field keeps its earlier value.
        if (error != std::errc() || after != text.data() + text.size()) continue;
        if (key == "maximized") placement.maximized = number != 0;
        for (const Field& f : kFields)
            if (key == f.key)
                placement.*f.value = f.key == "x" || f.key == "y" ? number : std::max(number, 0);
    }
    return true;
}

bool writeWindowPlacement(const std::string& path, const WindowPlacement& placement, std::string* error) {
    std::string text;
    for (const Field& f : kFields)
        text += std::string(f.key) + "=" + std::to_string(placement.*f.value) + "\n";
    text += std::string("maximized=") + (placement.maximized ? "1" : "0") + "\n";
    std::string folder = folderPart(path);
    // Drops the last character of folderPart's result before making the folders, but keeps a
    // one-character folder such as "/" whole.
    if (folder.size() > 1) folder.pop_back();
    if (!folder.empty()) platform::makeFolders(folder);
    return writeFileAtomic(path, text, error);
}

}  // namespace ms
