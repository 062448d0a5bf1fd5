// Chinese file and folder names, which server trees are full of, reach the same file through every
// way the core names a file: on Windows a name taken as ANSI text would name another file or none.
#include "common/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "browser/file_listing.h"
#include "common/file_io.h"
#include "common/path_resolve.h"
#include "documents/disk_stamp.h"
#include "preview/background_picture.h"
#include "script/tree_index.h"
#include "temp_dir.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

const std::string kFolder = "\xe8\x84\x9a\xe6\x9c\xac";                        // 脚本
const std::string kName = "\xe6\xb5\x8b\xe8\xaf\x95\xe5\xaf\xb9\xe8\xaf\x9d";  // 测试对话
const std::string kScript = "[@main]\r\n\xc4\xe3\xba\xc3\r\n";                 // 你好, GBK

TEST(Utf8Path, ConvertsBothWaysUnchanged) {
    const std::string rows[] = {"", "a.txt", kFolder + "/" + kName + ".txt", "\xf0\x9f\x98\x80.txt"};
    for (const std::string& text : rows) {
        EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text) << text;
        EXPECT_EQ(genericUtf8FromPath(pathFromUtf8(text)), text) << text;
    }
    // One code point, not one byte per character: the name has four characters.
    EXPECT_EQ(pathFromUtf8(kName).native().size(), sizeof(fs::path::value_type) == 1 ? 12u : 4u);
}

TEST(Utf8Path, ChineseNamesReachTheSameFileEverywhere) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/Envir/" + kFolder;
    const std::string file = folder + "/" + kName + ".txt";
    fs::create_directories(pathFromUtf8(folder));
    std::string error;
    ASSERT_TRUE(writeFileAtomic(file, kScript, &error)) << error;
    // The name written is the name on disk, as the system lists it.
    bool listed = false;
    for (const auto& entry : fs::directory_iterator(pathFromUtf8(folder)))
        listed = listed || utf8FromPath(entry.path().filename()) == kName + ".txt";
    EXPECT_TRUE(listed);

    struct Row {
        const char* name;
        bool ok;
    } rows[] = {
        {"FileExists", fileExists(file)},
        {"FolderIsFolder", isDirectory(folder)},
        {"ReadBack", readFileOrEmpty(file) == kScript},
        {"ResolvedInAnotherCase",
         resolvePath(dir.path() + "/ENVIR/" + kFolder + "/" + kName + ".TXT") == file},
        {"Stamped", stampFile(file, kScript).known && !changedOnDisk(stampFile(file, kScript), file)},
        {"Listed",
         [&] {
             const Listing listing = listFolder(folder);
             return listing.size() == 1 && listing[0].name == kName + ".txt" &&
                    listing[0].size == static_cast<int64_t>(kScript.size());
         }()},
        {"InTheTree",
         [&] {
             TreeIndex tree;
             tree.build(dir.path() + "/Envir");
             return std::any_of(tree.scripts().begin(), tree.scripts().end(), [&](const TreeScript& s) {
                 return s.relative == kFolder + "/" + kName + ".txt";
             });
         }()},
    };
    for (const Row& row : rows) EXPECT_TRUE(row.ok) << row.name;

    const std::string picture = dir.path() + "/" + kName + ".png";
    ASSERT_TRUE(writeFileAtomic(picture, "\x89PNG"));
    EXPECT_EQ(readBackgroundPicture(picture), "\x89PNG");

    // A save over the Chinese name replaces that file and leaves nothing else beside it.
    ASSERT_TRUE(writeFileAtomic(file, "[@main]\r\n", &error)) << error;
    EXPECT_EQ(readFileOrEmpty(file), "[@main]\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(pathFromUtf8(folder)), fs::directory_iterator()), 1);
}

// "." and ".." of a #CALL path go by the text, as the Windows calls of the engine take them.
TEST(PathResolve, DotSegmentsGoByTheText) {
    const std::pair<const char*, const char*> rows[] = {
        {"QuestDiary/./B.txt", "QuestDiary/B.txt"},
        {"QuestDiary/sub/../B.txt", "QuestDiary/B.txt"},
        {"QuestDiary/a/./b/../../c/B.txt", "QuestDiary/c/B.txt"},
        {"QuestDiary/../Market_Def/x.txt", "Market_Def/x.txt"},
        {"QuestDiary/../../x.txt", "../x.txt"},
        {"QuestDiary/../..", ".."},
        {"QuestDiary//B.txt/", "QuestDiary/B.txt"},
        {"..b/.c.txt", "..b/.c.txt"},
    };
    for (const auto& [path, collapsed] : rows) EXPECT_EQ(collapseDotSegments(path), collapsed) << path;
}

}  // namespace
}  // namespace ms
