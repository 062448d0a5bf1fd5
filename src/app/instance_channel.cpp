#include "app/instance_channel.h"

#include <cstdint>
#include <cstdlib>

#include "common/file_platform.h"
#include "common/private_folder.h"

#ifndef _WIN32
#include <sys/socket.h>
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
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (!isPrivateFolder(runtime, error)) return {};
        folder = std::string(runtime) + "/mirscript";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/mirscript-" + std::to_string(::geteuid());
    }
    if (!makePrivateFolder(folder, error) || !isPrivateFolder(folder, error)) return {};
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
        hash ^= 0;
        hash *= 1099511628211ull;
    };
    add(std::to_string(uid));
    add(baseFolder);
    static const char* digits = "0123456789abcdef";
    std::string name = "editor-";
    for (int i = 15; i >= 0; --i) name.push_back(digits[(hash >> (4 * i)) & 0xF]);
    return name;
}

std::string sharedWritesLockPath(std::string_view baseFolder) {
    const std::string folder = instanceChannelFolder();
    if (folder.empty()) return {};
    return folder + "/" + instanceChannelName(platform::currentUserId(), baseFolder) + ".writes.lock";
}

std::string encodeHandOver(const std::vector<std::string>& paths) {
    std::string message = std::to_string(paths.size());
    message.push_back('\0');
    for (const std::string& path : paths) message.append(path).push_back('\0');
    return message;
}

HandOverParse decodeHandOver(std::string_view buffer, std::vector<std::string>& paths) {
    paths.clear();
    const size_t countEnd = buffer.find('\0');
    if (countEnd == std::string_view::npos)
        return buffer.size() > 8 ? HandOverParse::Invalid : HandOverParse::Incomplete;
    const std::string_view countText = buffer.substr(0, countEnd);
    if (countText.empty() || countText.size() > 8) return HandOverParse::Invalid;
    size_t count = 0;
    for (char c : countText) {
        if (c < '0' || c > '9') return HandOverParse::Invalid;
        count = count * 10 + static_cast<size_t>(c - '0');
    }
    if (count > kMaxHandOverPaths) return HandOverParse::Invalid;
    size_t at = countEnd + 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t end = buffer.find('\0', at);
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
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

#endif

}  // namespace ms
