/*
 * Keeps a CommandCatalog built from a CommandTable, plus a flag for empty words, and rebuilds both
 * only when syncWith sees a different record buffer, record count or sampled hash. contains
 * answers from the catalog, or from the flag when the word is empty.
 */
#include "script/command_word_set.h"

namespace ms {

size_t CommandWordSet::sample(const CommandTable& table) {
    const auto& r = table.records();
    if (r.empty()) return 0;
    std::hash<std::string_view> h;
    const CommandRecord& first = r.front();
    const CommandRecord& middle = r[r.size() / 2];
    const CommandRecord& last = r.back();
    // Each hash is shifted by a different amount so that a one-record table, where first, middle
    // and last are the same record, does not XOR its keyword hash to zero.
    return h(first.keyword) ^ (h(middle.chineseName) << 1) ^ (h(last.keyword) << 2) ^
           (h(last.chineseName) << 3);
}

void CommandWordSet::rebuild(const CommandTable& table) {
    catalog_ = CommandCatalog::fromTable(table);
    emptyWord_ = false;
    for (const CommandRecord& r : table.records())
        if (r.keyword.empty() || r.chineseName.empty()) emptyWord_ = true;
    builtFrom_ = table.records().data();
    builtCount_ = table.records().size();
    builtSample_ = sample(table);
}

void CommandWordSet::syncWith(const CommandTable& table) {
    if (builtFrom_ == table.records().data() && builtCount_ == table.records().size() &&
        builtSample_ == sample(table))
        return;
    rebuild(table);
}

bool CommandWordSet::contains(std::string_view word) const {
    return word.empty() ? emptyWord_ : catalog_.find(word) != nullptr;
}

}  // namespace ms
