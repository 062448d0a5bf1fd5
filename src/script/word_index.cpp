#include "script/word_index.h"

#include <algorithm>

namespace ms {

uint32_t WordIndex::hashOf(std::string_view word) {
    // FNV-1a: command words are short, so a byte loop is as fast as anything fancier.
    uint32_t h = 2166136261u;
    for (unsigned char c : word) h = (h ^ c) * 16777619u;
    return h;
}

WordIndex::WordIndex(const std::vector<std::string_view>& words) {
    size_t capacity = 16;
    while (capacity < words.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = static_cast<uint32_t>(capacity - 1);
    words_.reserve(words.size());
    shortest_ = words.empty() ? 0 : SIZE_MAX;
    for (size_t i = 0; i < words.size(); ++i) {
        words_.emplace_back(words[i]);
        shortest_ = std::min(shortest_, words[i].size());
        longest_ = std::max(longest_, words[i].size());
        uint32_t h = hashOf(words[i]);
        for (uint32_t s = h & mask_;; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (slot.entry < 0) {
                slot = Slot{h, static_cast<int32_t>(i)};
                break;
            }
            // A later duplicate never replaces the earlier entry: the first in list order wins.
            if (slot.hash == h && words_[static_cast<size_t>(slot.entry)] == words[i]) break;
        }
    }
}

int WordIndex::find(std::string_view word) const {
    if (slots_.empty() || word.size() < shortest_ || word.size() > longest_) return -1;
    uint32_t h = hashOf(word);
    for (uint32_t s = h & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.entry < 0) return -1;
        if (slot.hash == h && words_[static_cast<size_t>(slot.entry)] == word) return slot.entry;
    }
}

}  // namespace ms
