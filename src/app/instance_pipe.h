#pragma once
// The editors' channel on Windows: a named pipe private to the user. Its name carries the user's
// SID and the base folder's hash; its security descriptor admits that SID alone; it is made with
// FILE_FLAG_FIRST_PIPE_INSTANCE and one instance at most, so a name someone made first (another
// user's squatter, or an editor already listening) makes the creation fail instead of sharing the
// name, and nobody adds an instance beside ours. A client sends nothing unless the process at the
// other end runs as the same user. Everything here exists on Windows only.
#ifdef _WIN32
#include <string>
#include <string_view>

namespace ms {

// "S-1-5-21-..." of the process's user; empty when it cannot be read.
std::string currentUserSidText();

// \\.\pipe\mirscript-<SID>-<hash of the base folder>; empty without a SID.
std::wstring instancePipeName(std::string_view baseFolder);

// The pipe's first and only instance, for overlapped I/O; nullptr when the name is taken or the
// pipe cannot be made (*error, when given, says why).
void* createInstancePipe(const std::wstring& name, std::string* error = nullptr);
void closeInstancePipe(void* pipe);

// True when the pipe's access list admits exactly one account, this user.
bool pipeAdmitsOnlyThisUser(void* pipe);

// True when the process serving the connected pipe client runs as this process's user.
bool pipeServerIsThisUser(void* pipe);

// Connects to the pipe, sends message and waits for the two-byte answer, each step at most
// timeoutMs. False when nobody of this user listens or the message could not be written; a
// missing answer still counts as handed over (the receiver may be showing a message box).
bool sendOverInstancePipe(const std::wstring& name, std::string_view message, int timeoutMs);

}  // namespace ms
#endif
