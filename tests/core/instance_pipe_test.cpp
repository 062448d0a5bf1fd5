/*
 * Tests the Windows named pipe through which one editor instance hands paths to another. The
 * pipe's name is derived from the current user's SID and the base folder. Creating the pipe works
 * only for the first caller, admits only this user, and refuses a name someone else created first.
 * A hand-over message arrives whole. Each test makes a name containing the process id, so runs do
 * not collide. On other platforms the file holds a single skipped test.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <string>
#include <thread>

#include "app/instance_pipe.h"
#include "common/windows_api.h"

namespace ms {
namespace {

// The tag keeps tests apart, and the process id keeps concurrent runs apart.
std::wstring uniquePipe(const char* tag) {
    return instancePipeName(std::string("C:/pipe-test/") + tag + std::to_string(::GetCurrentProcessId()));
}

TEST(InstancePipe, NameCarriesTheUserAndTheBaseFolder) {
    const std::string sid = currentUserSidText();
    ASSERT_EQ(sid.rfind("S-1-", 0), 0u) << sid;
    const std::wstring a = instancePipeName("C:/a/"), b = instancePipeName("C:/b/");
    EXPECT_EQ(a.rfind(L"\\\\.\\pipe\\mirscript-", 0), 0u);
    EXPECT_NE(a.find(std::wstring(sid.begin(), sid.end())), std::wstring::npos);
    EXPECT_EQ(a, instancePipeName("C:/a/"));
    EXPECT_NE(a, b);
}

// The second create on a live name fails and fills in error. Once the first pipe is closed, the
// same name can be created again.
TEST(InstancePipe, OnlyTheFirstCreatorGetsTheNameAndOnlyThisUserIsAdmitted) {
    const std::wstring name = uniquePipe("first");
    std::string error;
    void* pipe = createInstancePipe(name, &error);
    ASSERT_NE(pipe, nullptr) << error;
    EXPECT_TRUE(pipeAdmitsOnlyThisUser(pipe));
    // A second editor (or anyone) cannot add an instance beside the first.
    EXPECT_EQ(createInstancePipe(name, &error), nullptr);
    EXPECT_FALSE(error.empty());
    closeInstancePipe(pipe);
    // The name is free again once its pipe is closed: a crash leaves nothing behind.
    pipe = createInstancePipe(name, &error);
    EXPECT_NE(pipe, nullptr) << error;
    closeInstancePipe(pipe);
}

// The squatter's pipe has a null access list and unlimited instances, so anyone could add to it.
// createInstancePipe must refuse to join it and return null.
TEST(InstancePipe, ANameTakenFirstBySomeoneElseIsNotShared) {
    const std::wstring name = uniquePipe("squat");
    // A squatter's pipe that anyone may open and add instances to (a null access list).
    SECURITY_DESCRIPTOR open;
    ::InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &open, FALSE};
    HANDLE squatter = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                         PIPE_UNLIMITED_INSTANCES, 512, 512, 0, &attributes);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
    EXPECT_EQ(createInstancePipe(name), nullptr);
    ::CloseHandle(squatter);
}

// With no pipe under that name the send fails within its 500 ms limit.
TEST(InstancePipe, MessageArrivesWholeAndNobodyListeningIsNoHandOver) {
    EXPECT_FALSE(sendOverInstancePipe(uniquePipe("nobody"), "1\0x\0", 500));

    const std::wstring name = uniquePipe("round");
    void* pipe = createInstancePipe(name);
    ASSERT_NE(pipe, nullptr);
    // sizeof raw - 1 drops only the literal's final terminator and keeps the embedded zeros that
    // separate the count and the paths.
    const char raw[] = "2\0C:\\\xe8\x84\x9a\xe6\x9c\xac.txt\0D:\\b.txt\0";  // two paths, one Chinese
    const std::string message(raw, sizeof raw - 1);
    std::string received;
    std::thread server([pipe, &received, size = message.size()] {
        OVERLAPPED ov{};
        ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD n = 0;
        // On an overlapped handle, ConnectNamedPipe may report ERROR_IO_PENDING, and then the
        // thread waits here until a client connects.
        if (!::ConnectNamedPipe(pipe, &ov) && ::GetLastError() == ERROR_IO_PENDING)
            ::GetOverlappedResult(pipe, &ov, &n, TRUE);
        char buffer[256];
        // Reads loop until the whole message length has arrived, because a byte pipe may deliver
        // it in pieces. A zero-byte or failed read ends the loop instead of spinning.
        while (received.size() < size) {
            ::ResetEvent(ov.hEvent);
            if (!::ReadFile(pipe, buffer, sizeof buffer, nullptr, &ov) &&
                ::GetLastError() != ERROR_IO_PENDING)
                break;
            if (!::GetOverlappedResult(pipe, &ov, &n, TRUE) || n == 0) break;
            received.append(buffer, n);
        }
        ::ResetEvent(ov.hEvent);
        // The thread replies "ok" and flushes before closing its event, so the sender can read the
        // reply before the pipe is torn down.
        if (::WriteFile(pipe, "ok", 2, nullptr, &ov) || ::GetLastError() == ERROR_IO_PENDING)
            ::GetOverlappedResult(pipe, &ov, &n, TRUE);
        ::FlushFileBuffers(pipe);
        ::CloseHandle(ov.hEvent);
    });
    EXPECT_TRUE(sendOverInstancePipe(name, message, 5000));
    server.join();
    EXPECT_EQ(received, message);
    closeInstancePipe(pipe);
}

}  // namespace
}  // namespace ms
#else
TEST(InstancePipe, WindowsOnly) { GTEST_SKIP() << "the named pipe channel exists on Windows only"; }
#endif
