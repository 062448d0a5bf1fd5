#pragma once
// Where the editor finds its command data: the engine number (key "m2", default 2) and the
// password of the data files (key "mm", default the built-in one) in section "ml" of jbpz.ini.
#include <string>
#include <string_view>

#include "app/app_config.h"

namespace ms {

inline constexpr int kDefaultEngine = 2;

int configuredEngine(const AppConfig& config);
std::string commandPassword(const AppConfig& config);

}  // namespace ms
