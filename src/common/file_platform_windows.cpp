// File operations on Windows. Paths arrive in UTF-8 and go to the wide-character API.
#ifdef _WIN32

#include "common/windows_api.h"
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "common/file_platform.h"
#include "common/utf8_path.h"

namespace ms::platform {

namespace {

// Converts UTF-8 to UTF-16 in two passes: the first call, with a null buffer, returns the number
// of wide units needed, and the second fills a string of exactly that size. Empty input returns an
// empty string without calling the API.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The reverse of wide, with the same size-then-fill pattern; paths, messages and environment
// values all pass through it on their way out of this file.
std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Builds "path: system message" for a Win32 error code. FormatMessageW allocates the text itself,
// and it is freed with LocalFree; a code with no message gives "error N". The trailing CR and LF
// that end system messages are stripped, so the result fits on one line.
std::string reason(const std::string& path, DWORD err) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? narrow(text) : "error " + std::to_string(err);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return path + ": " + message;
}

// Splits on the last '/' or '\'. A bare name gives ".", and a separator at index 0 keeps that
// separator: "\a.txt" gives "\", while "C:\x\a.txt" gives "C:\x".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Everything after the last separator, or the whole string when there is none.
std::string nameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes an owned HANDLE when it leaves scope. Code that closes the handle early must set h back
// to INVALID_HANDLE_VALUE, or it would be closed twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

// WriteFile takes a DWORD length and may write fewer bytes than asked. The bytes therefore go out
// in chunks of at most 1 GiB (1 << 30), and each loop resumes from the count actually written.
bool writeAll(HANDLE h, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return false;
        done += written;
    }
    return true;
}

// When set through setReplaceHookForTests, replaceFile calls this with the target just before the
// swap; null means no call.
void (*replaceHook)(const std::string&) = nullptr;

// A prefix made from the target's name, so the next save finds what a killed run left, and a
// random tail, so two saves of one file never share a temporary file.
std::string temporaryPrefix(const std::string& name) {
    // A 32-bit hash of the name's bytes, printed as "~ms" plus eight hex digits. Every save of the
    // same name gets the same prefix, which removeStaleTemporaries matches with a trailing
    // wildcard.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    char buf[16];
    std::snprintf(buf, sizeof buf, "~ms%08x", h);
    return buf;
}

std::string temporaryName(const std::string& name) {
    // The generator and mutex are function statics. The generator is seeded once from
    // random_device mixed with the process id, and the lock keeps concurrent saves from using it
    // at the same time.
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::GetCurrentProcessId())};
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string tail = ".";
    // Eight characters drawn from a 36-symbol alphabet, giving names such as prefix +
    // ".k3x9a0qz.tmp".
    for (int i = 0; i < 8; ++i) tail += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return temporaryPrefix(name) + tail + ".tmp";
}

}  // namespace

// Opens with no access rights and with backup semantics, so folders, and files whose content
// cannot be read, still yield a handle. Any failure returns the input path unchanged.
std::string finalTarget(const std::string& path, std::string*) {
    // The final path of an existing file (links and junctions followed); a missing one is written as named.
    Handle h;
    h.h = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h.h == INVALID_HANDLE_VALUE) return path;
    wchar_t buf[32768];
    DWORD n = ::GetFinalPathNameByHandleW(h.h, buf, 32768, FILE_NAME_NORMALIZED);
    // A result of 32768 or more is the size the buffer would need, meaning it was too small, so
    // the path is kept as given.
    if (n == 0 || n >= 32768) return path;
    std::wstring final(buf, n);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0) final = final.substr(4);
    return narrow(final);
}

// Fills FileState from the attributes first. A "file not found" or "path not found" error means
// Missing, and any other error means Other. mayWrite reflects only the read-only attribute. A
// second open, with no access rights, adds the hard link count and reclassifies pipes and devices
// as Other; if that open fails, links keeps its default value.
FileState inspect(const std::string& path) {
    FileState state;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
        DWORD err = ::GetLastError();
        state.kind =
            err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FileKind::Missing : FileKind::Other;
        return state;
    }
    state.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    // The size is joined from the two 32-bit halves, high half shifted up.
    state.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    state.markedReadOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    state.mayWrite = !state.markedReadOnly;
    Handle h;
    h.h = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h.h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h.h, &info)) {
        state.links = info.nNumberOfLinks;
        if (::GetFileType(h.h) != FILE_TYPE_DISK) state.kind = FileKind::Other;
    }
    return state;
}

// Every check runs on the opened handle rather than on the path, so the folder, device and size
// checks apply to the very object being read.
bool readRegular(const std::string& path, std::string& out, size_t maxBytes, std::string& error) {
    out.clear();
    Handle h;
    h.h = ::CreateFileW(wide(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h.h == INVALID_HANDLE_VALUE) {
        error = reason(path, ::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.h, &info)) {
        error = reason(path, ::GetLastError());
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = path + ": is a folder, not a file";
        return false;
    }
    if (::GetFileType(h.h) != FILE_TYPE_DISK) {
        error = path + ": is not a regular file (a pipe or device); not read";
        return false;
    }
    const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Size is checked before reading and again while reading, since the file can grow in between.
    // Every failure leaves out empty.
    if (size > maxBytes) {
        // The limit is shown in whole MiB, rounded down: a maxBytes of 3,000,000 prints 2.
        error = path + ": is larger than " + std::to_string(maxBytes >> 20) + " MiB; not read";
        return false;
    }
    // Reserves the expected size once. The 64 KiB stack buffer is then appended until ReadFile
    // reports 0 bytes, which is end of file for a synchronous read.
    out.reserve(static_cast<size_t>(size));
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.h, buf, sizeof buf, &n, nullptr)) {
            error = reason(path, ::GetLastError());
            out.clear();
            return false;
        }
        if (n == 0) break;
        if (out.size() + n > maxBytes) {
            error = path + ": is larger than " + std::to_string(maxBytes >> 20) + " MiB; not read";
            out.clear();
            return false;
        }
        out.append(buf, n);
    }
    return true;
}

// Writes a complete hidden temporary file next to the target, flushes it, then swaps it in, so a
// failure along the way leaves the old file whole. Regular targets go through ReplaceFileW; any
// other kind is moved over with MoveFileExW. An access-denied error from ReplaceFileW is returned
// as KeepIdentityInPlace, with error left unset.
ReplaceResult replaceFile(const std::string& target, std::string_view bytes, const FileState& state,
                          std::string& error) {
    // Clears leftovers from earlier saves of this target that never reached their swap, before
    // adding a new temporary with the same prefix.
    removeStaleTemporaries(target);
    const std::string temp = folderOf(target) + "\\" + temporaryName(nameOf(target));
    const std::wstring wtemp = wide(temp);
    const std::wstring wtarget = wide(target);
    {
        Handle h;
        // CREATE_NEW fails on an existing name instead of overwriting it. Sharing mode 0 keeps
        // every other opener out while the file is written.
        h.h = ::CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h.h == INVALID_HANDLE_VALUE) {
            error = reason(target, ::GetLastError());
            return ReplaceResult::Failed;
        }
        if (!writeAll(h.h, bytes) || !::FlushFileBuffers(h.h)) {
            error = reason(target, ::GetLastError());
            ::CloseHandle(h.h);
            // The temporary was opened without delete sharing, so it has to be closed before
            // DeleteFileW can remove it. Resetting h.h then stops Handle's destructor from closing
            // it a second time.
            h.h = INVALID_HANDLE_VALUE;
            ::DeleteFileW(wtemp.c_str());
            return ReplaceResult::Failed;
        }
    }
    ::SetFileAttributesW(wtemp.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The hook runs after the temporary is complete and unhidden, and before the target is
    // touched.
    if (replaceHook) replaceHook(target);
    // ReplaceFileW keeps the replaced file's attributes, security descriptor and creation time.
    BOOL ok = state.kind == FileKind::Regular
                  ? ::ReplaceFileW(wtarget.c_str(), wtemp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                   nullptr, nullptr)
                  : ::MoveFileExW(wtemp.c_str(), wtarget.c_str(), MOVEFILE_WRITE_THROUGH);
    // Both failure branches delete the temporary before returning.
    if (!ok) {
        DWORD err = ::GetLastError();
        ::DeleteFileW(wtemp.c_str());
        if (err == ERROR_ACCESS_DENIED && state.kind == FileKind::Regular)
            return ReplaceResult::KeepIdentityInPlace;
        error = reason(target, err);
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Done;
}

void removeStaleTemporaries(const std::string& target) {
    // A temporary file is open without sharing while it is written, and then replaces the file
    // at once; one untouched for ten minutes belongs to a save that ended without its rename.
    constexpr ULONGLONG kStale = 10ull * 60 * 10000000;  // in the 100 ns units of FILETIME
    FILETIME nowTime;
    ::GetSystemTimeAsFileTime(&nowTime);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const ULONGLONG now = ticks(nowTime);
    const std::string folder = folderOf(target);
    WIN32_FIND_DATAW found;
    // The wildcard pattern lists only names that begin with this target's prefix, so temporaries
    // of other files in the folder are not listed.
    HANDLE find =
        ::FindFirstFileW(wide(folder + "\\" + temporaryPrefix(nameOf(target)) + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    // Names are collected first and deleted only after FindClose, so the folder is not changed
    // while it is being listed.
    std::vector<std::wstring> names;
    do {
        // Folders and reparse points are skipped. A file counts as stale when its last write was
        // more than ten minutes before now.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            now > ticks(found.ftLastWriteTime) + kStale)
            names.push_back(found.cFileName);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    // Hidden and read-only attributes are cleared before each delete, because DeleteFileW refuses
    // read-only files.
    for (const std::wstring& name : names) {
        const std::wstring path = wide(folder) + L"\\" + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
}

void setReplaceHookForTests(void (*hook)(const std::string& target)) { replaceHook = hook; }

// Rewrites the existing target through its own handle, so the file object, with its links and
// security, stays the same one. SetEndOfFile cuts off any old tail longer than the new bytes.
bool overwriteInPlace(const std::string& target, std::string_view bytes, std::string& error) {
    Handle h;
    // Readers may still share the file, but other writers and deleters are kept out while it is
    // rewritten.
    h.h = ::CreateFileW(wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h.h == INVALID_HANDLE_VALUE || !writeAll(h.h, bytes) || !::SetEndOfFile(h.h) ||
        !::FlushFileBuffers(h.h)) {
        error = reason(target, ::GetLastError());
        return false;
    }
    return true;
}

// Creates a new, uniquely named file in the folder (making the folder first), writes the bytes to
// it and keeps the unshared handle open in record. A name that already exists moves on to the next
// attempt, up to 100 attempts; any other error ends the search.
bool createRecord(const std::string& folder, std::string_view bytes, HeldRecord& record, std::string& error) {
    if (!makeFolders(folder)) {
        error = reason(folder, ::GetLastError());
        return false;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // For example, tick count 0x1a2b3c4d on attempt 3 gives "\save-1a2b3c4d-03".
        std::snprintf(name, sizeof name, "\\save-%08lx-%02u", static_cast<unsigned long>(::GetTickCount()),
                      attempt);
        const std::string path = folder + name;
        // No sharing: another process cannot open the record while this one holds it.
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            error = reason(path, ::GetLastError());
            return false;
        }
        // The handle and path are stored before writing, so a failed write can hand them to
        // releaseRecord to close the handle and delete the file.
        record.handle = reinterpret_cast<intptr_t>(h);
        record.path = path;
        if (!writeAll(h, bytes) || !::FlushFileBuffers(h)) {
            error = reason(path, ::GetLastError());
            releaseRecord(record, true);
            return false;
        }
        return true;
    }
    error = folder + ": cannot create a record";
    return false;
}

// A handle of -1 means none is held. Marking it -1 after closing makes a second call harmless.
// With remove set, the file is deleted only after the close, because the unshared handle would
// block deletion.
void releaseRecord(HeldRecord& record, bool remove) {
    if (record.handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(record.handle));
    record.handle = -1;
    if (remove && !record.path.empty()) ::DeleteFileW(wide(record.path).c_str());
}

// The holder opened the record with no sharing, so opening it here fails with a sharing violation
// exactly while it is held. A successful open, or any other failure such as a missing file,
// answers false.
bool recordInUse(const std::string& path) {
    HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(h);
    return false;
}

// Creates the folder and any missing parents; a folder that already exists counts as success.
// Errors come back only as false.
bool makeFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(pathFromUtf8(folder), ec);
    return !ec;
}

namespace {
// Read wide: the narrow environment holds the ANSI code page's version of a non-ASCII user name.
std::string environmentFolder(const wchar_t* name) {
    // The first call, with no buffer, returns the size including the terminating null. The second
    // returns the length without it, and the resize uses that to drop the null. An unset variable
    // gives an empty string.
    const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), n));
    return narrow(value);
}
}  // namespace

std::string defaultStateFolder() {
    const std::string local = environmentFolder(L"LOCALAPPDATA");
    // Falls back to a folder relative to the current directory when LOCALAPPDATA is unset or
    // empty; userConfigFolder does the same for APPDATA.
    return local.empty() ? std::string(".\\mirscript-state") : local + "\\mirscript";
}

std::string userConfigFolder() {
    const std::string appData = environmentFolder(L"APPDATA");
    return appData.empty() ? std::string(".\\mirscript-config") : appData + "\\MirScript";
}

std::string environmentText(const char* name) {
    std::wstring wideName;
    // Each byte becomes the wide character with the same value, so ASCII names come through
    // unchanged.
    for (const char* c = name; *c; ++c) wideName += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return environmentFolder(wideName.c_str());
}

std::string userHomeFolder() { return environmentFolder(L"USERPROFILE"); }

std::string executableFolder() {
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result of 0, or one that fills the whole 32768-unit buffer (possible truncation), falls
    // back to "."; otherwise the path is cut at its last separator.
    if (n == 0 || n >= path.size()) return ".";
    path.resize(n);
    const std::string utf8 = narrow(path);
    const size_t slash = utf8.find_last_of("/\\");
    return slash == std::string::npos ? "." : utf8.substr(0, slash);
}

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    // Splits this process's own wide command line using the shell's quoting rules. The array is
    // allocated by the call and released with LocalFree. If the split fails, the list comes back
    // empty.
    wchar_t** wideArguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wideArguments) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wideArguments[i]));
    ::LocalFree(wideArguments);
    return arguments;
}

unsigned currentUserId() {
    // The user's SID as text, hashed: stable for the user, different between users.
    HANDLE token = nullptr;
    // Returns 0 when the token cannot be opened or the user information cannot be read. The first
    // GetTokenInformation call only reports the buffer size needed.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    unsigned id = 0;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        const DWORD length = ::GetLengthSid(user->User.Sid);
        const auto* bytes = static_cast<const unsigned char*>(user->User.Sid);
        uint32_t hash = 2166136261u;
        // Hashes the binary SID bytes the same way temporaryPrefix hashes names.
        for (DWORD i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
        id = hash;
    }
    ::CloseHandle(token);
    return id;
}

}  // namespace ms::platform

#endif  // _WIN32
