#include "common/server_root.h"

#include <vector>

#include "common/gbk_text.h"
#include "common/path_resolve.h"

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

bool staysInsideRoot(std::string_view root, std::string_view path) {
    if (root.empty()) return true;
    const std::string r = foldDotComponents(root);
    const std::string p = foldDotComponents(path);
    if (r == "/") return !p.empty() && p.front() == '/';
    if (r == ".") return p.front() != '/' && p != ".." && p.rfind("../", 0) != 0;
    if (p.size() < r.size() || !equalsIgnoreCase(p.substr(0, r.size()), r)) return false;
    return p.size() == r.size() || p[r.size()] == '/';
}

std::string outsideRootMessage(std::string_view path) {
    return "路径“" + std::string(path) + "”在服务端目录之外,已拒绝打开。";
}

}  // namespace ms
