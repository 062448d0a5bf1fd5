#include "documents/history_list.h"

#include <algorithm>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"

namespace ms {

void HistoryList::loadHistory(const Settings& settings) {
    entries_ = settings.historyEntries(std::clamp(settings.historyCount(), 0, kMaxEntries));
}

void HistoryList::addHistory(const Settings& settings, std::string_view path) {
    int m = std::max(settings.historyCount(), 0) + 1;
    settings.setHistoryCount(m);
    settings.setHistoryEntry(m, path);
    entries_.emplace_back(path);
}

void HistoryList::clearHistory(const Settings& settings) {
    settings.setHistoryCount(0);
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
