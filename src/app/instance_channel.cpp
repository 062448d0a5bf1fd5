/*
 * Finds the private folder for the editors' socket and lock files and names the socket per user
 * and base folder. It also frames the list of paths one start hands to another and checks who is
 * at the other end of a local socket. sharedWritesLockPath combines the folder with
 * instanceChannelName, and encodeHandOver and decodeHandOver are the two ends of one message
 * format.
 */
#include "app/instance_channel.h"

#include <cstdint>
#include <cstdlib>

#include "common/file_platform.h"
#include "common/private_folder.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace ms {

#ifdef _WIN32
// The editor's local socket is a named pipe there, which the system keeps to the user's own
// session; the folder only holds the lock files.
std::string instanceChannelFolder(std::string* error) {
    const std::string folder = platform::defaultStateFolder() + "\\channel";
    if (!makePrivateFolder(folder, error) || !isPrivateFolder(folder, error)) return {};
    return folder;
}
#else
std::string instanceChannelFolder(std::string* error) {
    if (error) error->clear();
    // Only an absolute runtime folder is used, and only after it is checked to be private;
    // mirscript inside it is made afterwards.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string folder = std::string(runtime) + "/mirscript";
        if (!isPrivateFolder(runtime, error) || !makePrivateFolder(folder, error)) return {};
        return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    // One name per effective user, for example /tmp/mirscript-1000, so each user's starts meet in
    // the same place.
    const std::string shared =
        std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/mirscript-" + std::to_string(::geteuid());
    std::string refused;
    if (makePrivateFolder(shared, &refused)) return shared;
    // Another user may have made that name first. Every start of this user then meets the same
    // refusal and the same folder below, so they still find each other.
    std::string why;
    std::string folder = privateStateFolder("run", &why);
    // A socket's whole path must fit in sockaddr_un (108 bytes on Linux).
    constexpr size_t kLongestFolder = sizeof(sockaddr_un{}.sun_path) - 1 - 24 - 1;
    if (!folder.empty() && folder.size() > kLongestFolder) {
        why = folder + ": too long a path for the editors' channel";
        folder.clear();
    }
    if (error) *error = folder.empty() ? refused + "; " + why : refused + "; " + folder + " is used instead";
    return folder;
}
#endif

std::string instanceChannelName(unsigned uid, std::string_view baseFolder) {
    // FNV-1a over the user and the base folder: a short, stable name.
    uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        // A zero byte after each part keeps the parts apart, so uid 1 with folder "23/" hashes
        // unlike uid 12 with "3/".
        hash ^= 0;
        hash *= 1099511628211ull;
    };
    add(std::to_string(uid));
    add(baseFolder);
    static const char* digits = "0123456789abcdef";
    std::string name = "editor-";
    // Sixteen lowercase hex digits, most significant first, so every name is "editor-" followed by
    // 16 characters.
    for (int i = 15; i >= 0; --i) name.push_back(digits[(hash >> (4 * i)) & 0xF]);
    return name;
}

std::string sharedWritesLockPath(std::string_view baseFolder) {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    // One lock per user and base folder, placed beside the socket and named after it.
    return folder + "/" + instanceChannelName(platform::currentUserId(), baseFolder) + ".writes.lock";
}

std::string encodeHandOver(const std::vector<std::string>& paths) {
    // For example, {"a", "bc"} becomes "2\0a\0bc\0".
    std::string message = std::to_string(paths.size());
    message.push_back('\0');
    for (const std::string& path : paths) message.append(path).push_back('\0');
    return message;
}

HandOverParse decodeHandOver(std::string_view buffer, std::vector<std::string>& paths) {
    paths.clear();
    const size_t countEnd = buffer.find('\0');
    // With no NUL yet, more than eight bytes can no longer be a valid count, while fewer may still
    // grow into one.
    if (countEnd == std::string_view::npos)
        return buffer.size() > 8 ? HandOverParse::Invalid : HandOverParse::Incomplete;
    const std::string_view countText = buffer.substr(0, countEnd);
    if (countText.empty() || countText.size() > 8) return HandOverParse::Invalid;
    size_t count = 0;
    for (char c : countText) {
        if (c < '0' || c > '9') return HandOverParse::Invalid;
        count = count * 10 + static_cast<size_t>(c - '0');
    }
    // Counts above the limit are refused even when all their paths are present.
    if (count > kMaxHandOverPaths) return HandOverParse::Invalid;
    size_t at = countEnd + 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t end = buffer.find('\0', at);
        // A message cut short leaves paths empty, so callers never see part of a list; "2\0a\0" is
        // Incomplete.
        if (end == std::string_view::npos) {
            paths.clear();
            return HandOverParse::Incomplete;
        }
        paths.emplace_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return HandOverParse::Done;
}

#ifdef _WIN32
bool peerIsSameUser(int fd) { return fd >= 0; }
#else
bool peerIsSameUser(int fd) {
    if (fd < 0) return false;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A short or failed answer counts as a different user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

#endif

}  // namespace ms
