/*
 * Implements the Windows channel between editors over a named pipe that only the current user may
 * open. The user's SID, read from the process token through tokenUser and sidOf, shapes both the
 * pipe's name and its access list. The server side makes the pipe with createInstancePipe and
 * reads the list back with pipeAdmitsOnlyThisUser. The client side connects with
 * sendOverInstancePipe and checks the server's user before writing, and every overlapped wait goes
 * through finish.
 */
#include "app/instance_pipe.h"

#ifdef _WIN32
#include "app/instance_channel.h"
#include "common/windows_api.h"

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <memory>
#include <vector>

namespace ms {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        // Accepts both null and INVALID_HANDLE_VALUE, since Windows calls return either one to
        // mean no handle.
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The TOKEN_USER of a process's token, or empty bytes.
std::vector<unsigned char> tokenUser(HANDLE process) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    Handle token(raw);
    // The first call only learns the size the TOKEN_USER needs, and the second fills a buffer of
    // that size; a size of zero means the query failed.
    DWORD size = 0;
    ::GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> bytes(size);
    if (!size || !::GetTokenInformation(raw, TokenUser, bytes.data(), size, &size)) return {};
    return bytes;
}

PSID sidOf(std::vector<unsigned char>& user) {
    // The SID points into the bytes of user, so it stays valid only while that vector lives
    // unchanged.
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::string lastError(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(::GetLastError()) + ")";
}

// Waits for an overlapped operation; cancels it when the time is up.
bool finish(HANDLE file, OVERLAPPED& ov, DWORD& transferred, int timeoutMs) {
    // On timeout the I/O is cancelled, then the call waits for the cancelled operation to
    // complete, so the system no longer uses ov or the buffer after return.
    if (::WaitForSingleObject(ov.hEvent, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        ::CancelIo(file);
        ::GetOverlappedResult(file, &ov, &transferred, TRUE);
        return false;
    }
    return ::GetOverlappedResult(file, &ov, &transferred, FALSE) != FALSE;
}

}  // namespace

std::string currentUserSidText() {
    std::vector<unsigned char> user = tokenUser(::GetCurrentProcess());
    PSID sid = sidOf(user);
    LPWSTR text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text)) return {};
    std::string out;
    for (const wchar_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c));  // digits, "S" and "-"
    ::LocalFree(text);
    return out;
}

std::wstring instancePipeName(std::string_view baseFolder) {
    const std::string sid = currentUserSidText();
    if (sid.empty()) return {};
    // instanceChannelName gives "editor-<hex>" for the base folder; the SID stands for the user.
    const std::string name = "\\\\.\\pipe\\mirscript-" + sid + "-" + instanceChannelName(0, baseFolder);
    return std::wstring(name.begin(), name.end());
}

void* createInstancePipe(const std::wstring& name, std::string* error) {
    if (error) error->clear();
    const std::string sid = currentUserSidText();
    if (sid.empty() || name.empty()) {
        if (error) *error = "the user's SID cannot be read";
        return nullptr;
    }
    // Protected (no inherited entries), and full access for this user and nobody else.
    const std::string sddl = "D:P(A;;GA;;;" + sid + ")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            std::wstring(sddl.begin(), sddl.end()).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        if (error) *error = lastError("building the pipe's security descriptor");
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // FILE_FLAG_FIRST_PIPE_INSTANCE fails when the name already exists, and a maximum of one
    // instance keeps anyone from adding a second beside it. Remote clients are refused, and both
    // buffers are 4096 bytes.
    HANDLE pipe = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0,
        &attributes);
    ::LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        if (error) *error = lastError("creating the pipe");
        return nullptr;
    }
    // A new instance of a pipe someone else made first carries that maker's access list. The
    // first-instance flag refuses that on Windows; wine ignores the flag, so the list is read back.
    if (!pipeAdmitsOnlyThisUser(pipe)) {
        ::CloseHandle(pipe);
        if (error) *error = "the pipe's name is taken by another program";
        return nullptr;
    }
    return pipe;
}

void closeInstancePipe(void* pipe) {
    if (pipe) ::CloseHandle(pipe);
}

bool pipeAdmitsOnlyThisUser(void* pipe) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    std::vector<unsigned char> user = tokenUser(::GetCurrentProcess());
    bool only = false;
    void* ace = nullptr;
    // Requires exactly one entry, of the allow kind, for this user's SID; a missing access list
    // also gives false, and dacl is read before its descriptor is freed.
    if (dacl && dacl->AceCount == 1 && ::GetAce(dacl, 0, &ace)) {
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        only = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && sidOf(user) &&
               ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), sidOf(user));
    }
    ::LocalFree(descriptor);
    return only;
}

bool pipeServerIsThisUser(void* pipe) {
    ULONG pid = 0;
    // Any step that cannot be done, such as opening the server process, gives false.
    if (!::GetNamedPipeServerProcessId(pipe, &pid)) return false;
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return false;
    std::vector<unsigned char> theirs = tokenUser(process.get());
    std::vector<unsigned char> ours = tokenUser(::GetCurrentProcess());
    return sidOf(theirs) && sidOf(ours) && ::EqualSid(sidOf(theirs), sidOf(ours));
}

bool sendOverInstancePipe(const std::wstring& name, std::string_view message, int timeoutMs) {
    if (name.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Handle pipe;
    for (;;) {
        // Identification only: the server may learn who we are, not act as us.
        HANDLE h =
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            pipe.reset(h);
            break;
        }
        // The one instance is serving another start: wait for it, within the time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Only a busy pipe is waited for; a missing pipe or a used-up deadline gives up. The
        // deadline covers connecting only, and the write and each read below get timeoutMs afresh.
        if (::GetLastError() != ERROR_PIPE_BUSY || left.count() <= 0 ||
            !::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(left.count())))
            return false;
    }
    // Checked before anything is written, so a pipe of another user never receives the paths.
    if (!pipeServerIsThisUser(pipe.get())) return false;
    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    DWORD done = 0;
    // Overlapped writes report their byte count through finish, hence nullptr here;
    // ERROR_IO_PENDING means the write has started.
    if (!::WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &ov) &&
        ::GetLastError() != ERROR_IO_PENDING)
        return false;
    // A partial write counts as failure.
    if (!finish(pipe.get(), ov, done, timeoutMs) || done != message.size()) return false;
    char answer[2];
    DWORD got = 0;
    // Each read gets a fresh OVERLAPPED, and reading stops at two bytes, on an error or at the end
    // of data.
    while (got < sizeof answer) {
        ov = OVERLAPPED{};
        ov.hEvent = event.get();
        if (!::ReadFile(pipe.get(), answer + got, sizeof answer - got, nullptr, &ov) &&
            ::GetLastError() != ERROR_IO_PENDING)
            break;
        if (!finish(pipe.get(), ov, done, timeoutMs) || done == 0) break;
        got += done;
    }
    // Reached once the message was fully written, whatever the answer was.
    return true;
}

}  // namespace ms
#endif
