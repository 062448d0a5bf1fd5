#pragma once
// WordIndex: finds the first of a fixed list of byte strings that equals a given word, in
// constant expected time. Invariant: find(w) is the smallest i with words[i] == w byte for byte
// (the same answer as a scan of the list in order), or -1; the index keeps its own copies.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ms {

class WordIndex {
public:
    WordIndex() = default;
    explicit WordIndex(const std::vector<std::string_view>& words);

    // 0-based position in the list the index was built from, or -1 when no entry matches.
    int find(std::string_view word) const;
    size_t size() const { return words_.size(); }

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t entry = -1;  // -1: empty slot
    };
    static uint32_t hashOf(std::string_view word);

    std::vector<std::string> words_;
    std::vector<Slot> slots_;  // open addressing, power-of-two size, at most half full
    uint32_t mask_ = 0;
    size_t shortest_ = 0;
    size_t longest_ = 0;
};

}  // namespace ms
