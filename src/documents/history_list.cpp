#include "documents/history_list.h"

#include <algorithm>
#include <limits>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"

namespace ms {

void HistoryList::loadHistory(const AppConfig& config) {
    entries_.clear();
    int n = std::clamp(config.readInt("ml", "mlsl", 0), 0, kMaxEntries);
    // One read of the file for all entries: the settings file is read once, not once per key.
    std::string bytes;
    readFileBytes(config.path(), bytes);
    entries_.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        GbkText value;
        findProfileValue(bytes, "lsml", "ml" + std::to_string(i), value);
        entries_.push_back(toUtf8(value));
    }
}

void HistoryList::addHistory(const AppConfig& config, std::string_view path) {
    // The stored count is the user's to edit; at the largest number the last entry is replaced
    // rather than the count running past it.
    const int stored = std::max(config.readInt("ml", "mlsl", 0), 0);
    const int m = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    config.writeValue("ml", "mlsl", std::to_string(m));
    config.writeText("lsml", "ml" + std::to_string(m), path);
    entries_.emplace_back(path);
}

void HistoryList::clearHistory(const AppConfig& config) {
    config.writeValue("ml", "mlsl", "0");
    entries_.clear();
}

bool HistoryList::contains(std::string_view path) const {
    return std::find(entries_.begin(), entries_.end(), path) != entries_.end();
}

std::string HistoryList::at(int position) const {
    if (position < 1 || position > size()) return {};
    return entries_[static_cast<size_t>(position - 1)];
}

std::string HistoryList::itemText(std::string_view path) { return fileNamePart(path); }

}  // namespace ms
