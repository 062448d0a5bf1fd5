/*
 * Turns script file bytes into editor text, reads files with a reason in Chinese when that fails,
 * and builds the save-time checks and prompts. Reading tries readFileBytes first and only on
 * failure inspects the path to pick a message. findUnencodable counts lost characters over the
 * whole text, then scans line by line for the first one, and unencodableQuestion turns that result
 * into the prompt.
 */
#include "documents/script_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/file_text.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"

namespace ms {

std::string decodeScriptBytes(std::string_view bytes, bool detectSignature) {
    return detectSignature ? decodeFileBytes(bytes).text : toUtf8(bytes);
}

namespace {
// The reason of a failed read is only text; a second open tells a missing permission apart.
bool readableHere(const std::filesystem::path& native) {
#ifdef _WIN32
    FILE* f = ::_wfopen(native.c_str(), L"rb");
#else
    FILE* f = std::fopen(native.c_str(), "rb");
#endif
    // Only a failed open with EACCES counts as unreadable; any other failure leaves the generic
    // reason from readFileBytes.
    const bool denied = !f && errno == EACCES;
    if (f) std::fclose(f);
    return !denied;
}
}  // namespace

bool readScriptFile(const std::string& path, std::string& bytes, std::string* error) {
    std::string why;
    if (readFileBytes(path, bytes, &why, kMaxScriptFileBytes)) return true;
    // Without an error string there is no message to choose, so the path is not inspected.
    if (!error) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path native = pathFromUtf8(path);
    // With ec, a missing path gives a not-found status, so no branch matches and why is used.
    const fs::file_status status = fs::status(native, ec);
    if (fs::is_directory(status)) {
        *error = path + ": 这是文件夹，不是文件";
    } else if (fs::exists(status) && !fs::is_regular_file(status)) {
        *error = path + ": 不是普通文件（管道、设备或套接字），不读取";
    } else if (fs::is_regular_file(status) && fs::file_size(native, ec) > kMaxScriptFileBytes && !ec) {
        *error = path + ": 文件大于 " + std::to_string(kMaxScriptFileBytes >> 20) +
                 " MiB，编辑器不打开这么大的脚本";
    } else if (fs::is_regular_file(status) && !readableHere(native)) {
        *error = path + ": 没有读取这个文件的权限";
    } else {
        *error = why;
    }
    return false;
}

std::string withTxtSuffix(const std::string& path) {
    // "a.txt" stays as it is, "a" becomes "a.txt"; a name shorter than four bytes always gets the
    // suffix.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0) return path;
    return path + ".txt";
}

namespace {
size_t countLost(std::string_view utf8, FileEncoding target) {
    if (target.encoding == TextEncoding::Gbk) return countUnencodable(utf8);
    size_t replaced = 0;
    encodeFileText(utf8, target, &replaced);
    return replaced;
}
}  // namespace

UnencodableText findUnencodable(std::string_view utf8, FileEncoding target) {
    UnencodableText found;
    found.count = countLost(utf8, target);
    if (found.count == 0) return found;
    size_t line = 1, start = 0;
    // start <= size also checks the empty segment after a trailing LF, and the last line when
    // there is no LF.
    while (start <= utf8.size()) {
        const size_t end = utf8.find('\n', start);
        const std::string_view text =
            utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Each line is counted on its own; the first line with any loss gives firstLine, counted
        // from 1.
        if (countLost(text, target) > 0) {
            found.firstLine = line;
            break;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
        ++line;
    }
    return found;
}

std::string unencodableQuestion(const UnencodableText& found, FileEncoding target) {
    const bool gbk = target.encoding == TextEncoding::Gbk;
    return "文档中有 " + std::to_string(found.count) + " 个字符无法用 " + encodingName(target) +
           " 编码保存(第一个在第 " + std::to_string(found.firstLine) + " 行)，保存后它们将变成“" +
           (gbk ? "?" : "\xEF\xBF\xBD") + "”。\r\n是否仍然保存?";
}

std::string keepEncodingQuestion(const std::string& encodingName) {
    return "此文档读入时是 " + encodingName +
           " 编码，保存时将写成 GBK 编码。\r\n"
           "选“是”写成 GBK，选“否”保持 " +
           encodingName + " 编码。";
}

}  // namespace ms
