#include "script/command_catalog.h"

#include <algorithm>

#include "commands/command_signature.h"

namespace ms {

// Maps the kind text of a command record to CommandKind; any other text gives Unknown.
CommandKind commandKindFromText(std::string_view kind) {
    if (kind == "condition") return CommandKind::Condition;
    if (kind == "action") return CommandKind::Action;
    if (kind == "both") return CommandKind::Both;
    return CommandKind::Unknown;
}

// Trims both words and upper-cases the keyword. The info's index is taken before insertion, and
// emplace fails for a word already present, so the first entry wins. If neither word is new,
// nothing is appended and the reserved index stays unused.
void CommandCatalog::add(std::string_view keyword, std::string_view chineseName, CommandKind kind,
                         int minArgs, int maxArgs) {
    GbkText key = toUpperAscii(trimBlanks(keyword));
    GbkText name = trimBlanks(chineseName);
    if (key.empty() && name.empty()) return;
    const size_t index = infos_.size();
    bool used = false;
    if (!key.empty() && byKeyword_.emplace(key, index).second) used = true;
    if (!name.empty() && byName_.emplace(name, index).second) {
        used = true;
        // One all-ASCII name is enough to make find search names for ASCII words as well.
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            asciiNames_ = true;
    }
    if (!used) return;
    CommandInfo info;
    info.kind = kind;
    info.minArgs = minArgs;
    info.maxArgs = maxArgs;
    info.keyword = std::move(key);
    infos_.push_back(std::move(info));
}

void CommandCatalog::addRecords(const std::vector<CommandRecord>& records) {
    for (const CommandRecord& r : records) {
        const CommandSignature signature = commandSignature(r);
        if (signature.known)
            add(r.keyword, r.chineseName, commandKindFromText(r.kind), signature.minCount,
                signature.maxCount == kUnboundedCount ? -1 : signature.maxCount);
        else add(r.keyword, r.chineseName, commandKindFromText(r.kind));
    }
}

CommandCatalog CommandCatalog::fromTable(const CommandTable& table) {
    CommandCatalog catalog;
    catalog.addRecords(table.records());
    return catalog;
}

const CommandInfo* CommandCatalog::find(std::string_view word) const {
    // A lone "!" is longer than one byte only if followed by something, so "!" alone is looked up
    // as itself.
    if (negation_ && word.size() > 1 && word[0] == '!') word.remove_prefix(1);
    if (word.empty()) return nullptr;
    // Names are Chinese: a word of ASCII letters is looked up by keyword alone.
    const bool ascii =
        std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || asciiNames_) {
        auto n = byName_.find(word);
        // The pointer is into infos_, and a later add may reallocate it.
        if (n != byName_.end()) return &infos_[n->second];
    }
    // Keywords are short: upper-case them without an allocation.
    char buffer[64];
    // Words longer than the buffer fall back to an allocating upper-case copy.
    if (word.size() > sizeof buffer) {
        auto k = byKeyword_.find(toUpperAscii(word));
        return k == byKeyword_.end() ? nullptr : &infos_[k->second];
    }
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        // A byte of 0x80 or above is copied together with the next byte, unchanged, so the second
        // byte of a GBK double-byte character is not upper-cased even when it lies in 'a'..'z'.
        if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < word.size()) buffer[i + 1] = word[i + 1], ++i;
    }
    auto k = byKeyword_.find(std::string_view(buffer, word.size()));
    return k == byKeyword_.end() ? nullptr : &infos_[k->second];
}

}  // namespace ms
