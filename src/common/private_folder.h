#pragma once
// Folders only this user may use: made with mode 0700 and, before any use, checked to be a real
// folder (not a symbolic link) owned by the effective user with no access for anyone else. A
// folder that fails the check is never repaired or used: the caller goes without it.
#include <string>

namespace ms {

// Creates folder (one level) with mode 0700 when missing. False with *error when that fails.
bool makePrivateFolder(const std::string& folder, std::string* error = nullptr);
// The check alone; *error says what is wrong.
bool isPrivateFolder(const std::string& folder, std::string* error = nullptr);

}  // namespace ms
