#pragma once
// The five quick folder buttons of the browser: each is the server root followed by a fixed
// sub-path. The root is taken as typed (either separator, with or without a final one); the
// result names an existing folder when one matches without regard to letter case, else it is the
// joined path with "/" separators.
#include <string>
#include <string_view>

namespace ms {

enum class QuickFolder { Mir200, Envir, MarketDef, MapQuestDef, QuestDiary };

// The sub-path as the server layout writes it ("\Mir200\Envir\QuestDiary\").
std::string_view quickFolderSubPath(QuickFolder f);
std::string quickFolderPath(std::string_view root, QuickFolder f);

}  // namespace ms
