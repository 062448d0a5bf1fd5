#include "documents/history_list.h"

#include <algorithm>
#include <limits>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"

namespace ms {

void HistoryList::loadHistory(const Settings& settings) {
    entries_ = settings.historyEntries(std::clamp(settings.historyCount(), 0, kMaxEntries));
}

void HistoryList::addHistory(const Settings& settings, std::string_view path) {
    // The stored count is the user's to edit; at the largest number the last entry is replaced
    // rather than the count running past it.
    const int stored = std::max(settings.historyCount(), 0);
    const int m = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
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

namespace {
// The path from its n-th separator counted from the end; the whole path when it has fewer.
std::string_view lastParts(std::string_view path, int n) {
    size_t end = path.size();
    for (int i = 0; i < n; ++i) {
        const size_t cut = end == 0 ? std::string_view::npos : path.find_last_of("\\/", end - 1);
        if (cut == std::string_view::npos) return path;
        end = cut;
    }
    return path.substr(end + 1);
}

// Alike as a Windows user reads names: letter case and the kind of separator do not count.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto plain = [](char c) {
            if (c == '\\') return '/';
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return plain(x) == plain(y);
    });
}
}  // namespace

std::vector<std::string> HistoryList::itemTexts(const std::vector<std::string>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const std::string& path : paths) {
        int parts = 1;
        auto clashes = [&](int n) {
            const std::string_view mine = lastParts(path, n);
            for (const std::string& other : paths)
                if (!sameName(other, path) && sameName(lastParts(other, n), mine)) return true;
            return false;
        };
        while (clashes(parts) && lastParts(path, parts) != path) ++parts;
        texts.emplace_back(lastParts(path, parts));
    }
    return texts;
}

}  // namespace ms
