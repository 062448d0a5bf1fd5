#pragma once
// Paths of the quick-open buttons and of the file a script line refers to ("打开文件"). Both take
// the server root R (the folder holding "Mir200") as typed. Every result is resolved: it names the
// existing file when one matches without regard to letter case, else it is the built path with "/"
// separators (so the caller can report it missing). No rule matching gives an empty path.
#include <string>
#include <string_view>

namespace ms {

enum class QuickOpen { LoginScript, FunctionScript, NpcList };

// "\Mir200\Envir\MapQuest_def\QManage.txt", "\Mir200\Envir\Market_Def\QFunction-0.txt",
// "\Mir200\Envir\MerChant.txt".
std::string_view quickOpenSubPath(QuickOpen which);
std::string quickOpenPath(std::string_view root, QuickOpen which);

// The file the editor line lineUtf8 (with or without its line end) refers to:
//   "#CALL [rel]"            -> R\Mir200\Envir\QuestDiary\rel
//   "...\QuestDiary\x.txt"   -> R\Mir200\Envir\QuestDiary\x.txt
//   "name map ..." (NPC list) -> R\Mir200\Envir\Market_Def\name-map.txt
// The line is taken in capitals (ASCII letters), as the script engine matches names.
std::string referencedFilePath(std::string_view root, std::string_view lineUtf8);

}  // namespace ms
