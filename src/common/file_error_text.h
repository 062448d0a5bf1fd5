#pragma once
// The reasons the file functions give (file_io.h) are written for the command line. The window
// speaks Chinese: chineseFileError says the same reason in Chinese, keeping the path. A reason it
// does not know (a system message on Windows is already in the user's language) stays as it is.
#include <string>
#include <string_view>

namespace ms {

std::string chineseFileError(std::string_view error);

}  // namespace ms
