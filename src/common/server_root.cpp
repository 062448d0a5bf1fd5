#include "common/server_root.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/gbk_text.h"
#include "common/path_resolve.h"
#include "common/utf8_path.h"

namespace ms {

std::string foldDotComponents(std::string_view path) {
    const std::string norm = normalizeSeparators(path);
    const bool absolute = !norm.empty() && norm.front() == '/';
    std::vector<std::string_view> parts;
    std::string_view rest = norm;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    if (out.empty()) out = ".";
    return out;
}

namespace {

#ifndef _WIN32
// True when a ".." of path climbs out of a symbolic link: the system then goes to the parent of
// the link's target, not to the folder holding the link, and the folded text says nothing.
bool climbsOutOfALink(std::string_view path) {
    const std::string norm = normalizeSeparators(path);
    std::string walked = norm.starts_with('/') ? "" : ".";
    std::vector<size_t> ends;  // walked's length before each component
    std::vector<bool> links;
    std::string_view rest = norm;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (links.empty()) continue;  // above the start: the text decides
            if (links.back()) return true;
            walked.resize(ends.back());
            ends.pop_back();
            links.pop_back();
            continue;
        }
        ends.push_back(walked.size());
        walked.append("/").append(part);
        struct stat st {};
        links.push_back(::lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    return false;
}

// The path with every link resolved, as far as it exists; the rest folded on the text.
std::string realPath(std::string_view path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(pathFromUtf8(std::string(path)), ec);
    return ec ? foldDotComponents(path) : foldDotComponents(utf8FromPath(real));
}
#endif

bool folderHolds(const std::string& r, const std::string& p) {
    if (r == "/") return !p.empty() && p.front() == '/';
    if (r == ".") return p.front() != '/' && p != ".." && p.rfind("../", 0) != 0;
    if (p.size() < r.size() || !equalsIgnoreCase(p.substr(0, r.size()), r)) return false;
    return p.size() == r.size() || p[r.size()] == '/';
}

}  // namespace

bool staysInsideRoot(std::string_view root, std::string_view path) {
    if (root.empty()) return true;
#ifndef _WIN32
    // "link/../../etc" goes where the system takes it: both sides are judged by their real paths.
    if (climbsOutOfALink(path)) return folderHolds(realPath(root), realPath(path));
#endif
    const std::string r = foldDotComponents(root);
    const std::string p = foldDotComponents(path);
    return folderHolds(r, p);
}

std::string outsideRootMessage(std::string_view path) {
    return "路径“" + std::string(path) + "”在服务端目录之外,已拒绝打开。";
}

}  // namespace ms
