#pragma once
// The main window's size, place, maximized state and splitters are the program's own business:
// they live in a small file of ours in the user's configuration folder, never in jbpz.ini, which
// is GBK and read by other programs. One "key=value" line each; a missing or damaged value reads
// as its default.
#include <string>

#include "common/settings.h"

namespace ms {

// <the user's configuration folder>/mirscript/window.ini
std::string windowPlacementPath();

// False (placement untouched) when the file does not exist or cannot be read.
bool readWindowPlacement(const std::string& path, WindowPlacement& placement);
// Makes the folder when needed; false with *error on failure.
bool writeWindowPlacement(const std::string& path, const WindowPlacement& placement,
                          std::string* error = nullptr);

}  // namespace ms
