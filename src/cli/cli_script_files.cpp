#include "cli/cli_script_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/file_text.h"
#include "common/path_resolve.h"

namespace ms::cli {

namespace {
bool hasTxtSuffix(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".txt";
}
}  // namespace

std::vector<std::string> collectScriptFiles(const Args& paths, std::vector<std::string>* missing) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& given : paths) {
        std::string path = fileExists(given) || isDirectory(given) ? given : resolvePath(given);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<std::string> found;
            fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code fileEc;
                if (it->is_regular_file(fileEc) && hasTxtSuffix(it->path().filename().string()))
                    found.push_back(it->path().string());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
        } else if (missing) {
            missing->push_back(given);
        }
    }
    return files;
}

std::string notGbkText(std::string_view bytes) {
    const FileEncoding encoding = detectFileEncoding(bytes);
    return encoding.encoding == TextEncoding::Gbk ? std::string() : encodingName(encoding);
}

int rewriteFiles(const std::vector<std::string>& files, const FileTransform& transform) {
    int status = 0;
    for (const std::string& path : files) {
        std::string bytes, error;
        if (!readFileBytes(path, bytes, &error)) {
            status = fail(error.empty() ? "cannot read " + path : error);
            continue;
        }
        if (const std::string what = notGbkText(bytes); !what.empty()) {
            status = fail(path + ": not GBK text (" + what + "); left unchanged");
            continue;
        }
        std::string summary;
        std::string result = transform(bytes, summary);
        if (result != bytes && !writeFileAtomic(path, result, &error)) {
            status = fail(error.empty() ? "cannot write " + path : error);
            continue;
        }
        std::fprintf(stderr, "%s: %s\n", path.c_str(), summary.c_str());
    }
    return status;
}

bool readScriptStdin(std::string& bytes) {
    bytes = readStdin();
    const std::string what = notGbkText(bytes);
    if (what.empty()) return true;
    fail("standard input is not GBK text (" + what + ")");
    return false;
}

}  // namespace ms::cli
