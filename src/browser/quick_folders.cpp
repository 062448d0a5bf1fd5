/*
 * Maps each quick folder to a fixed backslash sub-path, appends it to the root as given, then
 * resolves the joined text.
 */
#include "browser/quick_folders.h"

#include "common/path_resolve.h"

namespace ms {

std::string_view quickFolderSubPath(QuickFolder f) {
    switch (f) {
    case QuickFolder::Mir200:
        return "\\Mir200\\";
    case QuickFolder::Envir:
        return "\\Mir200\\envir\\";
    case QuickFolder::MarketDef:
        return "\\Mir200\\Envir\\Market_Def\\";
    case QuickFolder::MapQuestDef:
        return "\\Mir200\\Envir\\MapQuest_def\\";
    case QuickFolder::QuestDiary:
        return "\\Mir200\\Envir\\QuestDiary\\";
    }
    // Reached only for a value outside the enumerators; the result is then the root alone,
    // resolved.
    return {};
}

std::string quickFolderPath(std::string_view root, QuickFolder f) {
    std::string joined(root);
    joined += quickFolderSubPath(f);
    return resolvePath(joined);
}

}  // namespace ms
