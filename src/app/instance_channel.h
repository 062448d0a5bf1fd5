#pragma once
// The private channel between editors of one user: where its socket lives and who may be at the
// other end. The folder is $XDG_RUNTIME_DIR/mirscript, or <temporary folder>/mirscript-<uid>
// when no runtime folder is set (su, sudo, ssh, cron), or, when another user took that name
// first, run/ in the user's state folder; each is made mode 0700 and checked (owned by this user,
// not a link, no access for others) before every use, so another local user can neither take the
// socket's name first nor read what is handed over. When no such folder can be had, the answer
// is empty and the editor runs on its own.
#include <string>
#include <string_view>
#include <vector>

namespace ms {

// *error (when given) says why the answer is empty, or why the temporary folder was refused when
// the state folder's run/ is used instead; it stays empty when all is well.
std::string instanceChannelFolder(std::string* error = nullptr);

// The socket's file name inside that folder for one user and base folder (the same for every
// start of the same user over the same base folder, different otherwise).
std::string instanceChannelName(unsigned uid, std::string_view baseFolder);

// The lock file that serialises the shared writes of editors running on one base folder (the
// history entries in jbpz.ini, the usage file); empty when there is no private folder, and then
// the writes go unguarded as before.
std::string sharedWritesLockPath(std::string_view baseFolder);

// The hand-over message: how many paths, then each path (native bytes, so any name but one with
// a NUL byte), every part ended by a NUL byte. No path asks only to come to the front.
std::string encodeHandOver(const std::vector<std::string>& paths);
enum class HandOverParse { Incomplete, Done, Invalid };
// Reads one message from the start of buffer: Done with the paths, Incomplete while bytes are
// missing, Invalid for anything that is not a message (a bad count, more than kMaxHandOverPaths).
inline constexpr size_t kMaxHandOverPaths = 4096;
HandOverParse decodeHandOver(std::string_view buffer, std::vector<std::string>& paths);

// True when the process at the other end of the connected local socket fd runs as this
// process's effective user (SO_PEERCRED). False when that cannot be told. On Windows the pipe
// is the user's own and every connected one counts.
bool peerIsSameUser(int fd);

}  // namespace ms
