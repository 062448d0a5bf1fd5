/*
 * Turns Windows-style paths from scripts into paths on disk: separators become a single "/", and
 * resolvePath walks the path component by component, replacing each name that does not exist as
 * spelled with a directory entry that matches it without regard to ASCII case. The other helpers
 * work on the text alone, apart from canonicalFilePath and sameFile, which resolve first and then
 * ask the file system.
 */
#include "common/path_resolve.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/gbk_text.h"
#include "common/utf8_path.h"

namespace ms {

std::string normalizeSeparators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        // Consecutive separators collapse to one, so "a\/b" and "a//b" both give "a/b".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

namespace {
bool exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::exists(pathFromUtf8(p), ec);
}

// The entry of folder whose name equals name without regard to ASCII case; empty if none.
std::string findEntry(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string found;
    for (fs::directory_iterator it(pathFromUtf8(folder.empty() ? "." : folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = utf8FromPath(it->path().filename());
        // An exact-case match ends the search; otherwise the last case-blind match the listing
        // yields is kept.
        if (equalsIgnoreCase(entry, name)) {
            found = entry;
            if (found == name) break;
        }
    }
    return found;
}
}  // namespace

std::string resolvePath(std::string_view path) {
    std::string norm = normalizeSeparators(path);
#ifdef _WIN32
    // Every name exists there in any letter case, so each one is looked up to give the case on
    // disk, as on other systems (one file, one name). A drive ("C:/") starts the walk as it is.
    constexpr bool kAnyCaseExists = true;
    const size_t start = norm.size() >= 3 && norm[1] == ':' && norm[2] == '/' ? 3
                         : norm.starts_with('/')                              ? 1
                                                                              : 0;
    if (norm.empty() || norm.starts_with("//")) return norm;  // a network share: left as it is
#else
    constexpr bool kAnyCaseExists = false;
    const size_t start = norm.starts_with('/') ? 1 : 0;
    // A path that already exists as spelled needs no walk.
    if (norm.empty() || exists(norm)) return norm;
#endif
    std::string current = norm.substr(0, start);
    size_t i = start;
    // The <= bound lets the text after the last slash be read as the final part.
    while (i <= norm.size()) {
        size_t slash = norm.find('/', i);
        if (slash == std::string::npos) slash = norm.size();
        std::string part = norm.substr(i, slash - i);
        i = slash + 1;
        // An empty part is what follows a trailing slash; nothing is added for it, and the slash
        // itself is kept.
        if (part.empty()) continue;
        std::string candidate = current + part;
        const bool special = part == "." || part == "..";
        // On Windows each name is looked up for its case on disk; elsewhere a listing is read only
        // when the name as spelled is missing. "." and ".." are never matched in a listing, only
        // tested as spelled.
        if (kAnyCaseExists && !special) {
            const std::string match = findEntry(current, part);
            if (!match.empty()) candidate = current + match;
            else if (!exists(candidate)) return norm;
        } else if (!exists(candidate)) {
            const std::string match = special ? std::string() : findEntry(current, part);
            // Any part with no match gives up and returns the normalized path, not a half-resolved
            // one.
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
    // For example "Mir200/" and "\Envir" give "Mir200/Envir", and "/" and "a" give "/a".
    if (!b.empty() && b.front() == '/') b.erase(0, 1);
    if (a.empty()) return b;
    if (a == "/") return a + b;
    return b.empty() ? a : a + "/" + b;
}

std::string collapseDotSegments(std::string_view relative) {
    std::vector<std::string_view> kept;
    size_t climbs = 0;  // ".." left in front
    size_t i = 0;
    while (i <= relative.size()) {
        size_t slash = relative.find('/', i);
        if (slash == std::string_view::npos) slash = relative.size();
        const std::string_view part = relative.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == ".") continue;
        // A ".." with nothing kept before it is counted and written in front, never dropped.
        if (part != "..") kept.push_back(part);
        else if (!kept.empty()) kept.pop_back();
        else ++climbs;
    }
    std::string out;
    for (size_t k = 0; k < climbs; ++k) out += out.empty() ? ".." : "/..";
    for (std::string_view part : kept) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string fileNamePart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string folderPart(std::string_view path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string canonicalFilePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(resolvePath(path), ec);
    // weakly_canonical also handles a path whose tail does not exist; on error the caller's path
    // is returned unresolved.
    return ec ? path : p.string();
}

bool sameFile(std::string_view a, std::string_view b) {
    const std::string ra = resolvePath(a);
    const std::string rb = resolvePath(b);
    if (ra == rb) return true;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(pathFromUtf8(ra), pathFromUtf8(rb), ec);
    return !ec && same;
}

}  // namespace ms
