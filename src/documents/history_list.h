#pragma once
// HistoryList: the recently opened files, 1-based, in the order they were first opened, kept in
// jbpz.ini as the count "mlsl" in section "ml" and one key "ml<i>" per entry in section "lsml".
// Paths are native UTF-8 (stored as GBK by Settings). at() outside 1..size() gives empty text.
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace ms {

class HistoryList {
public:
    // Beyond this many entries a stored count is taken as damaged and read only this far.
    static constexpr int kMaxEntries = 10000;

    // Replaces the list with the stored entries 1.."mlsl"; a missing entry key reads as empty.
    void loadHistory(const Settings& settings);
    // Stores path as entry "mlsl" + 1, raises "mlsl" and appends it. The caller checks contains().
    void addHistory(const Settings& settings, std::string_view path);
    // Writes "mlsl" = 0 and empties the list; the entry keys stay until overwritten.
    void clearHistory(const Settings& settings);

    bool contains(std::string_view path) const;  // whole text, case-sensitive
    int size() const { return static_cast<int>(entries_.size()); }
    std::string at(int position) const;
    const std::vector<std::string>& entries() const { return entries_; }

    // Text of a combo item: the file-name part of a path (after its last "\" or "/").
    static std::string itemText(std::string_view path);
    // Texts of the items of a whole list: each the file name, or for a name that another entry
    // shares (letter case and separators aside; one path spelled two ways is no clash), as many
    // of its last folders as tell it apart ("Market_Def\a.txt").
    static std::vector<std::string> itemTexts(const std::vector<std::string>& paths);

private:
    std::vector<std::string> entries_;
};

}  // namespace ms
