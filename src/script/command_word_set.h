#pragma once
// CommandWordSet: the command words of a CommandTable, so that the highlighting asks "is this a
// known command?" in constant time instead of walking the table on every keystroke. A word is
// known exactly when the checks know it (CommandCatalog::find: keywords in any ASCII letter
// case, Chinese names byte for byte), so what is coloured is what the checker accepts; an empty
// word is known only when some record has an empty keyword or name. syncWith rebuilds only when
// the table was replaced (loaded again) since the last build.
#include <string_view>

#include "commands/command_table.h"
#include "script/command_catalog.h"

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
    CommandCatalog catalog_;
    bool emptyWord_ = false;
    // What the set was built from: a replaced table has a new record buffer or a new count; the
    // sampled keywords catch a table edited in place to other commands.
    const void* builtFrom_ = nullptr;
    size_t builtCount_ = static_cast<size_t>(-1);
    size_t builtSample_ = 0;

    static size_t sample(const CommandTable& table);
};

}  // namespace ms
