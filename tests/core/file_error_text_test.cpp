// The window shows the file functions' reasons in Chinese, path kept, for every reason they give.
#include "common/file_error_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_io.h"
#include "temp_dir.h"

namespace ms {
namespace {

TEST(ChineseFileError, EveryKnownReasonIsSaidInChineseWithItsPath) {
    struct Row {
        const char* english;
        const char* chinese;
    } rows[] = {
        {"/srv/a.txt: the file is read-only; not saved", "/srv/a.txt: 文件是只读的;未保存"},
        {"D:\\Mir200\\a: b.txt: permission denied (you may not write this file); not saved",
         "D:\\Mir200\\a: b.txt: 没有权限(你不能写入此文件);未保存"},
        {"/srv/x: No such file or directory", "/srv/x: 文件或文件夹不存在"},
        {"/srv/big.txt: is larger than 64 MiB; not read", "/srv/big.txt: 文件大于 64 MiB;未读取"},
        {"/srv/a.txt: not saved, because no copy of its old contents could be kept first (/state: No space "
         "left on device)",
         "/srv/a.txt: 未保存:无法先留下文件原内容的副本(/state: 磁盘空间不足)"},
        {"empty path", "路径为空"},
        // A reason it does not know, such as a Windows message in the user's language, stays.
        {"D:\\a.txt: 拒绝访问。", "D:\\a.txt: 拒绝访问。"},
    };
    for (const Row& row : rows) EXPECT_EQ(chineseFileError(row.english), row.chinese) << row.english;
}

TEST(ChineseFileError, TheReasonsTheFunctionsGiveAreAllKnown) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/folder";
    std::filesystem::create_directories(folder);
    std::string out, error;
    for (bool written : {false, true}) {
        error.clear();
        if (written) EXPECT_FALSE(writeFileAtomic(folder, "x", &error));
        else EXPECT_FALSE(readFileBytes(folder, out, &error));
        const std::string chinese = chineseFileError(error);
        EXPECT_NE(chinese, error);
        for (char c : chinese.substr(folder.size())) EXPECT_FALSE(c >= 'a' && c <= 'z') << chinese;
    }
}

}  // namespace
}  // namespace ms
