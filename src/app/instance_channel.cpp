#include "app/instance_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/private_folder.h"

namespace ms {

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
    return folder + "/" + instanceChannelName(::geteuid(), baseFolder) + ".writes.lock";
}

bool peerIsSameUser(int fd) {
    if (fd < 0) return false;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

}  // namespace ms
