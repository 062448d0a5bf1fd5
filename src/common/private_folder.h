#pragma once
// Folders and files only this user may use, and the one rule that decides whether a folder or
// file may be trusted at all. A private folder is made with mode 0700 and, before any use,
// checked to be a real folder (not a symbolic link) owned by the effective user with no access
// for anyone else. A folder of ours whose mode was widened (by an older version, or a tool that
// made it with the umask) is given mode 0700 back; one owned by another user, or a link, is never
// repaired or used: the caller goes without it and tells the user why.
#include <string>
#include <string_view>

namespace ms {

// Creates folder (one level) with mode 0700 when missing; an existing folder owned by this user
// gets mode 0700. False with *error when that fails or the folder is not private afterwards.
bool makePrivateFolder(const std::string& folder, std::string* error = nullptr);
// The same for folder and every missing folder above it (those made here get mode 0700 too; the
// ones that exist are left as they are).
bool makePrivateFolders(const std::string& folder, std::string* error = nullptr);
// The check alone; *error says what is wrong.
bool isPrivateFolder(const std::string& folder, std::string* error = nullptr);
// A file kept in a private folder (a record, a copy): a regular file, not a link, owned by this
// user, that nobody else may read or write. Checked on the open descriptor when fd >= 0 (then
// path only names it in *error).
bool isPrivateFile(const std::string& path, std::string* error = nullptr, int fd = -1);

// A folder whose files may be read as this user's settings or data: owned by this user or by the
// administrator (root), and writable by nobody else (a group write is allowed only for the
// user's own group). Links leading to it are followed: what counts is the folder itself.
bool isTrustedFolder(const std::string& folder, std::string* error = nullptr);
// True when this user owns folder (links followed); false when it is missing or another's.
bool ownsFolder(const std::string& folder);

// Whether the symbolic link at path, owned by linkOwner, may be followed: only when this user or
// the owner of the folder holding it made it, as the kernel's protected-symlinks rule has it for
// sticky folders, but in every folder. Another user's link in a shared folder could otherwise
// point a save at any file of ours. *why names the link when it may not.
bool mayFollowLink(const std::string& path, unsigned linkOwner, std::string* why = nullptr);

// The program's state folder for this user (XDG_STATE_HOME/mirscript, ~/.local/state/mirscript,
// or <temporary folder>/mirscript-<uid> when there is no home), or the subfolder sub of it: made
// private level by level and checked, in this one place for every user of it. Empty with *error
// when it is not private and cannot be made so.
std::string privateStateFolder(std::string_view sub = {}, std::string* error = nullptr);

}  // namespace ms
