#pragma once
// CommandWordSet: every keyword and Chinese name of a CommandTable in one hash set, so that the
// highlighting asks "is this a known command?" in constant time instead of walking the table on
// every keystroke. The answer equals a walk of the table comparing byte for byte (an empty word
// is known only when some record has an empty keyword or name). syncWith rebuilds only when the
// table was replaced (loaded again) since the last build.
#include <string_view>
#include <unordered_set>

#include "commands/command_table.h"
#include "common/gbk_text.h"

namespace ms {

class CommandWordSet {
public:
    CommandWordSet() = default;
    explicit CommandWordSet(const CommandTable& table) { rebuild(table); }

    void rebuild(const CommandTable& table);
    // Rebuilds when the table's records are not the ones the set was built from.
    void syncWith(const CommandTable& table);

    bool contains(std::string_view word) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<GbkText, Hash, std::equal_to<>> words_;
    // What the set was built from: a replaced table has a new record buffer or a new count; the
    // sampled keywords catch a table edited in place to other commands.
    const void* builtFrom_ = nullptr;
    size_t builtCount_ = static_cast<size_t>(-1);
    size_t builtSample_ = 0;

    static size_t sample(const CommandTable& table);
};

}  // namespace ms
