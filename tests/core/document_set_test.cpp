/*
 * Tests DocumentSet, the editor's open documents numbered from 1. Document 1 exists from the start
 * and cannot be removed. While a run is active, switching, closing and replacing are restricted,
 * and files handed over are held back until endRun. The file also tests script loading:
 * decodeScriptBytes turning GBK, UTF-8 or UTF-16 bytes into UTF-8, withTxtSuffix, and
 * readScriptFile refusing oversize files and files that are not regular, with a Chinese reason.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "common/file_io.h"
#include "common/text_codec.h"
#include "documents/document_set.h"
#include "documents/script_file.h"
#include "temp_dir.h"

namespace ms {
namespace {

// Document 1 comes with the set, so appending starts at 2 and doc1 is set afterwards; the result
// holds doc1 to docN in order.
DocumentSet setOf(int documents) {
    DocumentSet set;
    for (int i = 2; i <= documents; ++i) {
        DocumentEntry entry;
        entry.text = "doc" + std::to_string(i);
        set.append(entry);
    }
    set.at(1).text = "doc1";
    return set;
}

TEST(DocumentSet, StartsWithOneUnmodifiedEmptyDocument) {
    const DocumentSet set;
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(set.current(), 1);
    EXPECT_TRUE(set.at(1).saved);
    EXPECT_TRUE(set.at(1).path.empty());
    EXPECT_EQ(set.at(1).view.firstVisibleLine, 0);
}

TEST(DocumentSet, DocumentOneCannotBeRemoved) {
    DocumentSet set = setOf(2);
    EXPECT_FALSE(set.remove(1));
    // Index 3 lies past the two documents, so this removal also fails and the count is unchanged.
    EXPECT_FALSE(set.remove(3));
    EXPECT_EQ(set.count(), 2);
}

// currentAfter is the current index after removal. Removing the current document makes the one
// before it current, removing an earlier one shifts current down by one, and removing a later one
// leaves current alone.
struct RemoveRow {
    const char* name;
    int documents;
    int current;
    int removed;
    int currentAfter;
    std::vector<std::string> textsAfter;
};

class DocumentSetRemove : public ::testing::TestWithParam<RemoveRow> {};

TEST_P(DocumentSetRemove, KeepsTheOtherDocumentsAndMovesCurrent) {
    const RemoveRow& row = GetParam();
    DocumentSet set = setOf(row.documents);
    set.setCurrent(row.current);
    ASSERT_TRUE(set.remove(row.removed));
    EXPECT_EQ(set.current(), row.currentAfter);
    ASSERT_EQ(set.count(), static_cast<int>(row.textsAfter.size()));
    for (int i = 1; i <= set.count(); ++i)
        EXPECT_EQ(set.at(i).text, row.textsAfter[static_cast<size_t>(i - 1)]);
}

INSTANTIATE_TEST_SUITE_P(Rows, DocumentSetRemove,
                         ::testing::Values(RemoveRow{"CurrentRemoved", 4, 3, 3, 2, {"doc1", "doc2", "doc4"}},
                                           RemoveRow{
                                               "BeforeCurrent", 5, 5, 3, 4, {"doc1", "doc2", "doc4", "doc5"}},
                                           RemoveRow{"AfterCurrent", 4, 2, 4, 2, {"doc1", "doc2", "doc3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RuleRow {
    const char* name;
    bool running;
    // Per the row names, tab 0 is the browser page.
    int tab;  // for switching; also the document to close
    bool maySwitch;
    bool mayClose;
};

class DocumentSetRules : public ::testing::TestWithParam<RuleRow> {};

// Three documents, the second current.
TEST_P(DocumentSetRules, SwitchAndCloseFollowTheRun) {
    const RuleRow& row = GetParam();
    DocumentSet set = setOf(3);
    set.setCurrent(2);
    if (row.running) set.beginRun();
    EXPECT_EQ(set.maySwitchTo(row.tab), row.maySwitch);
    EXPECT_EQ(set.mayClose(row.tab), row.mayClose);
    EXPECT_EQ(set.mayReplaceCurrent(), !row.running);
}

// While idle, any existing tab may be switched to, and any document except the first may be
// closed. During a run, only tab 0 and the current document may be switched to, nothing may be
// closed, and the current document may not be replaced.
INSTANTIATE_TEST_SUITE_P(Rows, DocumentSetRules,
                         ::testing::Values(RuleRow{"IdleBrowserPage", false, 0, true, false},
                                           RuleRow{"IdleFirstDocument", false, 1, true, false},
                                           RuleRow{"IdleCurrent", false, 2, true, true},
                                           RuleRow{"IdleOther", false, 3, true, true},
                                           RuleRow{"IdlePastTheEnd", false, 4, false, false},
                                           RuleRow{"RunBrowserPage", true, 0, true, false},
                                           RuleRow{"RunFirstDocument", true, 1, false, false},
                                           RuleRow{"RunCurrent", true, 2, true, false},
                                           RuleRow{"RunOther", true, 3, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentSet, FilesHandedOverDuringARunComeOutAtItsEndInOrder) {
    DocumentSet set;
    EXPECT_FALSE(set.deferOpen("/srv/a.txt"));  // no run: the caller opens it at once
    set.beginRun();
    EXPECT_TRUE(set.runActive());
    EXPECT_TRUE(set.deferOpen("/srv/b.txt"));
    EXPECT_TRUE(set.deferOpen("/srv/c.txt"));
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(set.endRun(), (std::vector<std::string>{"/srv/b.txt", "/srv/c.txt"}));
    EXPECT_FALSE(set.runActive());
    EXPECT_TRUE(set.endRun().empty());  // handed out once only
    // Once the run ends, switching to document 1 is allowed again.
    EXPECT_TRUE(set.maySwitchTo(1));
}

TEST(DocumentSet, IdsStayUniqueAcrossAppendAndRemove) {
    DocumentSet set = setOf(3);
    // Ids are not reused: the document appended after removing document 3 gets a fresh id, and
    // indexOfId maps an id back to its present index.
    const long removed = set.at(3).id;
    ASSERT_TRUE(set.remove(3));
    const int added = set.append(DocumentEntry{});
    EXPECT_NE(set.at(added).id, removed);
    EXPECT_NE(set.at(added).id, set.at(2).id);
    EXPECT_NE(set.at(2).id, set.at(1).id);
    EXPECT_EQ(set.indexOfId(set.at(added).id), added);
}

TEST(DocumentSet, OutOfRangeIndexGivesAnEmptyEntryAndLeavesTheSetAlone) {
    DocumentSet set = setOf(2);
    // An out-of-range index gives an entry whose writes vanish, so the next call to at still
    // returns empty text.
    set.at(7).text = "lost";
    EXPECT_TRUE(set.at(7).text.empty());
    set.setCurrent(9);
    // setCurrent ignores an index past the end and leaves document 1 current.
    EXPECT_EQ(set.current(), 1);
}

struct DecodeRow {
    const char* name;
    std::string bytes;
    bool detectSignature;
    std::string utf8;
};

class ScriptDecode : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(ScriptDecode, GivesEditorText) {
    const DecodeRow& row = GetParam();
    EXPECT_EQ(decodeScriptBytes(row.bytes, row.detectSignature), row.utf8);
}

// With detection on, a UTF-8 or UTF-16LE byte order mark selects that encoding and is dropped.
// Other bytes are read as GBK, and embedded zero bytes are kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptDecode,
    ::testing::Values(
        DecodeRow{"Gbk", "\xb2\xe2\xca\xd4", true, "测试"},
        DecodeRow{"GbkKeepsZero", std::string("\xb2\xe2\0\xca\xd4", 5), true, std::string("测\0试", 7)},
        DecodeRow{"Utf8SignatureDropped", "\xef\xbb\xbf\xe6\xb5\x8b\xe8\xaf\x95", true, "测试"},
        DecodeRow{"Utf16DropsSignature", std::string("\xff\xfe\x4b\x6d\xd5\x8b", 6), true, "测试"},
        DecodeRow{"Empty", "", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptDecodeWithoutSignatureTest, SignatureBytesAreReadAsGbk) {
    const std::string bytes = "\xef\xbb\xbf\xb2\xe2";
    // Without detection, the UTF-8 mark is decoded as GBK along with the rest, exactly as toUtf8
    // would decode it.
    EXPECT_EQ(decodeScriptBytes(bytes, false), toUtf8(bytes));
    EXPECT_NE(decodeScriptBytes(bytes, false), decodeScriptBytes(bytes, true));
}

struct SuffixRow {
    const char* name;
    std::string path;
    std::string saved;
};

class TxtSuffix : public ::testing::TestWithParam<SuffixRow> {};

// Only a lower-case .txt ending is kept; any other ending, .TXT included, gets .txt appended.
TEST_P(TxtSuffix, AppendsUnlessExactlyTxt) { EXPECT_EQ(withTxtSuffix(GetParam().path), GetParam().saved); }

INSTANTIATE_TEST_SUITE_P(Rows, TxtSuffix,
                         ::testing::Values(SuffixRow{"Txt", "/s/a.txt", "/s/a.txt"},
                                           SuffixRow{"OtherExtension", "/s/a.log", "/s/a.log.txt"},
                                           SuffixRow{"UpperCase", "/s/a.TXT", "/s/a.TXT.txt"},
                                           SuffixRow{"NoExtension", "/s/a", "/s/a.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor opens no script larger than the one limit mirscript-cli has too (a 2 GiB line
// aborts the text layout), and tells why in Chinese; nothing it refuses is opened for reading.
TEST(ScriptFile, EditorOpenRefusesWhatItCannotShowInChinese) {
    test::TempDir dir;
    // dir.write returns the new file's path, which resize_file then grows to exactly the limit.
    std::filesystem::resize_file(dir.write("at.txt", ""), kMaxScriptFileBytes);  // sparse
    // One byte over the limit, which is enough to be refused.
    std::filesystem::resize_file(dir.write("over.txt", ""), kMaxScriptFileBytes + 1);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo.txt").c_str(), 0644), 0);
#endif
    struct Row {
        const char* name;
        std::string path;
        const char* says;  // "" when the file is read
    } rows[] = {
        {"AtTheLimit", dir.file("at.txt"), ""},
        {"OverTheLimit", dir.file("over.txt"), "文件大于 64 MiB，编辑器不打开这么大的脚本"},
        {"Folder", dir.path(), "这是文件夹，不是文件"},
#ifndef _WIN32
        {"Fifo", dir.file("fifo.txt"), "不是普通文件（管道、设备或套接字），不读取"},
        {"Device", "/dev/zero", "不是普通文件（管道、设备或套接字），不读取"},
#endif
    };
    for (const Row& row : rows) {
        std::string bytes, error;
        const bool read = readScriptFile(row.path, bytes, &error);
        // A row should be read exactly when its message is empty.
        EXPECT_EQ(read, *row.says == 0) << row.name << ": " << error;
        if (read) {
            // The file at exactly kMaxScriptFileBytes is read in full.
            EXPECT_EQ(bytes.size(), kMaxScriptFileBytes) << row.name;
            continue;
        }
        EXPECT_TRUE(bytes.empty()) << row.name;
        // The error is the path, then ": ", then the Chinese reason, and a refused read leaves
        // bytes empty.
        EXPECT_EQ(error, row.path + ": " + row.says) << row.name;
    }
}

}  // namespace
}  // namespace ms
