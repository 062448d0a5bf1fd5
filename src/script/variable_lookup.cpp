/*
 * Replaces the "#xm" marker on the caret's line with a variable's save path. The name after
 * SAVEVAR HUMAN on that line is looked up in the login script, which is cached by path,
 * modification time and size. The first LOADVAR HUMAN line that declares the name supplies the
 * text after the name up to ".txt". Every failure stops before the buffer is touched and is
 * reported through LookupResult, with a message when the script could not be read or the name is
 * not declared.
 */
#include "script/variable_lookup.h"

#include <filesystem>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "documents/quick_open.h"

namespace ms {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Index (0-based) of the first non-blank byte at or after i.
size_t skipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

}  // namespace

std::string loginScriptPath(const std::string& serverRoot) {
    return quickOpenPath(serverRoot, QuickOpen::LoginScript);
}

const GbkText& LoginScriptCache::text(const std::string& serverRoot) {
    std::string path = loginScriptPath(serverRoot);
    const std::filesystem::path native = pathFromUtf8(path);
    std::error_code ec;
    int64_t stamp = std::filesystem::last_write_time(native, ec).time_since_epoch().count();
    // A failed query leaves 0 in place of the stamp, and likewise for the size below.
    if (ec) stamp = 0;
    uint64_t size = std::filesystem::file_size(native, ec);
    if (ec) size = 0;
    // Empty text never counts as fresh, so while the script is missing, unreadable or empty, every
    // call reads the disk again.
    bool fresh = !text_.empty() && serverRoot == root_ && path == path_ && stamp == stamp_ && size == size_;
    if (!fresh) {
        text_ = readFileOrEmpty(path, kMaxScriptFileBytes);
        root_ = serverRoot;
        path_ = path;
        stamp_ = stamp;
        size_ = size;
    }
    return text_;
}

GbkText savedVariableName(std::string_view line) {
    GbkText upper = toUpperAscii(line);
    int p = findText(upper, "SAVEVAR HUMAN ");
    if (p < 0) return {};
    // The code treats p as counting from 1: p - 1 + 14 is the byte just past the 14-byte keyword,
    // and the blanks after it are skipped.
    size_t s = skipBlanks(upper, static_cast<size_t>(p - 1) + 14);
    size_t q = s;
    while (q < upper.size() && !isBlank(upper[q])) q += charLength(upper, q);
    // The name must be followed by a blank: "SAVEVAR HUMAN GOLD #xm" gives GOLD, while a line that
    // ends right after GOLD gives nothing.
    if (q >= upper.size()) return {};
    return upper.substr(s, q - s);
}

GbkText declaredSavePath(std::string_view loginScript, std::string_view name, bool* declared) {
    if (declared) *declared = false;
    if (name.empty()) return {};
    for (int r = findText(loginScript, "LOADVAR HUMAN", 1, true); r > 0;
         r = findText(loginScript, "LOADVAR HUMAN", r + 1, true)) {
        // Same counting from 1; 13 is the length of "LOADVAR HUMAN".
        size_t afterKeyword = static_cast<size_t>(r - 1) + 13;
        size_t s = skipBlanks(loginScript, afterKeyword);
        // At least one blank must follow the keyword, so "LOADVAR HUMANGOLD" is skipped, and
        // enough bytes must remain to hold the name.
        if (s == afterKeyword || loginScript.size() - s < name.size()) continue;
        if (!equalsIgnoreCase(loginScript.substr(s, name.size()), name)) continue;
        size_t pathStart = s + name.size();
        // The name must end at a blank or at the script's end, so GOLD does not match a GOLDEN
        // declaration.
        if (pathStart < loginScript.size() && !isBlank(loginScript[pathStart])) continue;
        if (declared) *declared = true;
        size_t lineEnd = loginScript.find_first_of("\r\n", pathStart);
        std::string_view rest = loginScript.substr(
            pathStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - pathStart);
        int t = findText(rest, ".txt", 1, true);
        // Only the first matching declaration counts: the loop returns here either way, with
        // *declared left true when its line has no ".txt".
        if (t < 0) return {};
        // The path keeps the blanks between the name and the path: for "LOADVAR HUMAN GOLD
        // ..\Var\G.txt" it is " ..\Var\G.txt", ending just after ".txt".
        return GbkText(rest.substr(0, static_cast<size_t>(t - 1) + 4));
    }
    return {};
}

LookupResult insertVariableSavePath(TextBuffer& buffer, LoginScriptCache& cache,
                                    const std::string& serverRoot) {
    LookupResult result;
    int line = buffer.lineFromPosition(buffer.currentPos());
    long lineStart = buffer.positionFromLine(line);
    long m = 0, m2 = 0;
    // Without the marker as a whole word on the caret's line, nothing happens and the outcome
    // stays NotApplicable; this check comes before any disk read.
    if (!buffer.findText(TextBuffer::kWholeWord, lineStart, buffer.lineEndPosition(line), kVariableMarker, m,
                         m2))
        return result;
    GbkText name = savedVariableName(toGbk(buffer.lineText(line)));
    if (name.empty()) return result;

    const GbkText& script = cache.text(serverRoot);
    if (script.empty()) {
        result.outcome = LookupOutcome::ReadFailed;
        result.message = serverRoot + std::string(quickOpenSubPath(QuickOpen::LoginScript)) + "\r\n读入失败!";
        return result;
    }
    bool declared = false;
    GbkText path = declaredSavePath(script, name, &declared);
    if (!declared) {
        result.outcome = LookupOutcome::VariableNotFound;
        result.message = "未找到自定义变量:<" + toUtf8("LOADVAR HUMAN " + name) + ">的保存路径!";
        return result;
    }
    if (path.empty()) {
        result.outcome = LookupOutcome::NoPath;
        // A declared variable whose line has no ".txt" yields NoPath with an empty message.
        return result;
    }
    // The path brings its own separator, so the blank before the marker goes with it.
    long from = m;
    // A space or tab before the marker is taken into the replaced range only when the marker is
    // not at the line's start.
    if (from > lineStart) {
        std::string before = buffer.textRange(from - 1, from);
        if (before == " " || before == "\t") --from;
    }
    buffer.setSel(from, m2);
    // The GBK path is converted to UTF-8 for the buffer, and replacing the selection leaves the
    // caret after it.
    buffer.replaceSelection(toUtf8(path));
    result.outcome = LookupOutcome::Inserted;
    return result;
}

}  // namespace ms
