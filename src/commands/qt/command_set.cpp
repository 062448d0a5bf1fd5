/*
 * Owns one CommandTable and its engine number, and hands loading and usage saving to the callbacks
 * given at construction. load and replace update the table and engine before emitting changed.
 * saveUsage calls the saver only for a non-empty table.
 */
#include "commands/qt/command_set.h"

#include <utility>

namespace ms {

CommandSet::CommandSet(Loader load, UsageSaver saveUsage, QObject* parent)
    : QObject(parent),
      load_(std::move(load)),
      saveUsage_(std::move(saveUsage)) {}

// The engine is set before loading, so it changes even when there is no loader or the loader
// fails; changed is emitted either way.
bool CommandSet::load(int kind, std::string* problem) {
    engine_ = kind;
    const bool loaded = load_ ? load_(kind, table_, problem) : false;
    emit changed();
    return loaded;
}

void CommandSet::replace(CommandTable table, int kind) {
    table_ = std::move(table);
    engine_ = kind;
    emit changed();
}

void CommandSet::saveUsage() {
    if (table_.count() >= 1 && saveUsage_) saveUsage_(table_, engine_);
}

}  // namespace ms
