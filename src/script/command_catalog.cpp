#include "script/command_catalog.h"

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"

namespace ms {

CommandKind commandKindFromText(std::string_view kind) {
    if (kind == "condition") return CommandKind::Condition;
    if (kind == "action") return CommandKind::Action;
    if (kind == "both") return CommandKind::Both;
    return CommandKind::Unknown;
}

void CommandCatalog::add(std::string_view keyword, std::string_view chineseName, CommandKind kind,
                         int minArgs, int maxArgs) {
    GbkText key = toUpperAscii(trimBlanks(keyword));
    GbkText name = trimBlanks(chineseName);
    if (key.empty() && name.empty()) return;
    const size_t index = infos_.size();
    bool used = false;
    if (!key.empty() && byKeyword_.emplace(key, index).second) used = true;
    if (!name.empty() && byName_.emplace(name, index).second) used = true;
    if (!used) return;
    CommandInfo info;
    info.kind = kind;
    info.minArgs = minArgs;
    info.maxArgs = maxArgs;
    info.keyword = std::move(key);
    infos_.push_back(std::move(info));
}

void CommandCatalog::addRows(const std::vector<CommandSourceRow>& rows) {
    for (const CommandSourceRow& row : rows)
        add(row.record.keyword, row.record.chineseName, commandKindFromText(row.kind));
}

CommandCatalog CommandCatalog::fromDataFile(std::string_view folder, int engine, std::string_view password) {
    CommandCatalog catalog;
    std::string data = readFileOrEmpty(commandDataPath(folder, engine));
    if (data.empty()) return catalog;
    catalog.addRows(parseCommandSourceText(unpackCompressed(decryptBlock(data, password))));
    return catalog;
}

const CommandInfo* CommandCatalog::find(std::string_view word) const {
    if (word.empty()) return nullptr;
    auto n = byName_.find(std::string(word));
    if (n != byName_.end()) return &infos_[n->second];
    auto k = byKeyword_.find(toUpperAscii(word));
    if (k != byKeyword_.end()) return &infos_[k->second];
    return nullptr;
}

}  // namespace ms
