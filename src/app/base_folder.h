#pragma once
// The one rule for the base folder, the folder of jbpz.ini and the command data files, shared by
// the editor and every mirscript-cli subcommand: the folder named by MIRSCRIPT_HOME when that is
// set and not empty, else the executable's folder. The result is UTF-8 and ends with "/"; an
// empty executable folder reads as ".".
#include <string>
#include <string_view>

namespace ms {

std::string baseFolderFor(std::string_view executableFolder);

}  // namespace ms
