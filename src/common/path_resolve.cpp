#include "common/path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include "common/gbk_text.h"

namespace ms {

std::string normalizeSeparators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

namespace {
bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case; empty if none.
std::string findEntry(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        if (equalsIgnoreCase(e->d_name, name)) {
            found = e->d_name;
            if (found == name) break;
        }
    }
    ::closedir(dir);
    return found;
}
}  // namespace

std::string resolvePath(std::string_view path) {
    std::string norm = normalizeSeparators(path);
    if (norm.empty() || exists(norm)) return norm;
    std::string current = norm[0] == '/' ? "/" : "";
    size_t i = norm[0] == '/' ? 1 : 0;
    while (i <= norm.size()) {
        size_t slash = norm.find('/', i);
        if (slash == std::string::npos) slash = norm.size();
        std::string part = norm.substr(i, slash - i);
        i = slash + 1;
        if (part.empty()) continue;
        std::string candidate = current + part;
        if (!exists(candidate)) {
            std::string match = (part == "." || part == "..") ? std::string() : findEntry(current, part);
            if (match.empty()) return norm;
            candidate = current + match;
        }
        current = candidate;
        if (slash < norm.size()) current += '/';
    }
    return current;
}

std::string joinPath(std::string_view folder, std::string_view relative) {
    std::string a = normalizeSeparators(folder);
    std::string b = normalizeSeparators(relative);
    while (!a.empty() && a.size() > 1 && a.back() == '/') a.pop_back();
    if (!b.empty() && b.front() == '/') b.erase(0, 1);
    if (a.empty()) return b;
    if (a == "/") return a + b;
    return b.empty() ? a : a + "/" + b;
}

std::string fileNamePart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string folderPart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

}  // namespace ms
