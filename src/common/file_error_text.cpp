/*
 * Translates the English error text of the file functions into Chinese while keeping the path in
 * front. chineseFileError tries each ": " in the message as the split between path and reason, and
 * uses the first split whose reason reasonInChinese knows. reasonInChinese matches whole reasons
 * against the table, and rebuilds the two reasons that carry a nested cause or a size. Text it
 * does not know comes back unchanged.
 */
#include "common/file_error_text.h"

#include <utility>

namespace ms {

namespace {

// One English reason and its Chinese text; a reason matches only when it is equal to the whole
// string, not as a prefix.
struct Reason {
    std::string_view english;
    std::string_view chinese;
};

// Longer reasons first where one ends another.
constexpr Reason kReasons[] = {
    {"is a folder, not a file; not written", "是文件夹,不是文件;未写入"},
    {"is a folder, not a file", "是文件夹,不是文件"},
    {"is not a regular file (a FIFO, device or socket); not read", "不是普通文件(管道、设备或套接字);未读取"},
    {"is not a regular file (a pipe or device); not read", "不是普通文件(管道或设备);未读取"},
    {"is not a regular file, or cannot be reached; not written", "不是普通文件,或无法访问;未写入"},
    {"is not a regular file; not written", "不是普通文件;未写入"},
    {"permission denied (the folder cannot be written); not saved", "没有权限(文件夹不可写入);未保存"},
    {"the file is read-only; not saved", "文件是只读的;未保存"},
    {"permission denied (you may not write this file); not saved", "没有权限(你不能写入此文件);未保存"},
    {"cannot create a record", "无法建立记录"},
    {"cannot be written", "无法写入"},
    // What the system says on Linux.
    {"No such file or directory", "文件或文件夹不存在"},
    {"Permission denied", "没有权限"},
    {"Operation not permitted", "不允许此操作"},
    {"Read-only file system", "文件系统是只读的"},
    {"No space left on device", "磁盘空间不足"},
    {"Disk quota exceeded", "超出磁盘配额"},
    {"Is a directory", "是文件夹"},
    {"Not a directory", "路径中有一段不是文件夹"},
    {"File name too long", "文件名太长"},
    {"Input/output error", "读写设备出错"},
    {"Too many levels of symbolic links", "符号链接层数过多"},
    {"Text file busy", "文件正被使用"},
    {"Device or resource busy", "设备或资源正忙"},
    {"Too many open files", "打开的文件太多"},
};

// The fixed parts of the two reasons that have variable content: the copy failure wraps another
// error in parentheses, and the size limit carries a number.
constexpr std::string_view kNoCopy = "not saved, because no copy of its old contents could be kept first (";
constexpr std::string_view kLarger = "is larger than ";
constexpr std::string_view kNotRead = "; not read";

std::string reasonInChinese(std::string_view reason) {
    if (reason == "empty path") return "路径为空";
    for (const Reason& r : kReasons)
        if (reason == r.english) return std::string(r.chinese);
    if (reason.starts_with(kNoCopy) && reason.ends_with(")")) {
        // The inner cause goes through chineseFileError again, since it may carry its own path.
        // Example: "...first (Permission denied)" gives the cause "Permission denied", which
        // becomes "没有权限" inside the Chinese parentheses.
        const std::string_view why = reason.substr(kNoCopy.size(), reason.size() - kNoCopy.size() - 1);
        return "未保存:无法先留下文件原内容的副本(" + chineseFileError(why) + ")";
    }
    if (reason.starts_with(kLarger) && reason.ends_with(kNotRead)) {
        std::string size(reason.substr(kLarger.size(), reason.size() - kLarger.size() - kNotRead.size()));
        // Example: "is larger than 1048576 bytes; not read" gives the size "1048576 bytes", which
        // is rewritten to "1048576 字节".
        if (size.ends_with(" bytes")) size = size.substr(0, size.size() - 6) + " 字节";
        return "文件大于 " + size + ";未读取";
    }
    return std::string(reason);
}

}  // namespace

std::string chineseFileError(std::string_view error) {
    // "path: reason"; a path may hold ": " itself, so the reason is tried from the first colon on.
    for (size_t colon = error.find(": "); colon != std::string_view::npos;
         colon = error.find(": ", colon + 1)) {
        const std::string_view reason = error.substr(colon + 2);
        std::string chinese = reasonInChinese(reason);
        // A reason that comes back unchanged is unknown, so the next colon is tried. Example: "a:
        // b.txt: Is a directory" first tries "b.txt: Is a directory", which fails, then "Is a
        // directory", which keeps the path "a: b.txt".
        if (chinese != reason) return std::string(error.substr(0, colon)) + ": " + chinese;
    }
    // No split matched, so the whole text is tried as a bare reason, such as "empty path".
    return reasonInChinese(error);
}

}  // namespace ms
