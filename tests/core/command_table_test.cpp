/*
 * Tests CommandTable and parseCommandText. The data file is GBK command text, packed and then
 * encrypted with the default password. The usage file is a packed run of little-endian 32-bit
 * counts, applied to the records by position. Loading by folder and number reads data<N> and
 * data2<N>, and saveUsage writes only the latter. Missing or corrupt input leaves an empty table
 * or zero counts.
 */
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "common/file_io.h"
#include "temp_dir.h"

using namespace ms;

namespace {
std::string dataFile(const std::string& commandText) {
    return encryptBlock(packCompressed(commandText), kDefaultCommandPassword);
}
// Each count is written low byte first. cut removes that many bytes from the end, which leaves the
// final integer partial.
std::string usageFile(std::initializer_list<int32_t> counts, size_t cut = 0) {
    std::string raw;
    for (int32_t c : counts)
        for (int b = 0; b < 4; ++b)
            raw.push_back(static_cast<char>((static_cast<uint32_t>(c) >> (8 * b)) & 0xFF));
    if (cut) raw.resize(raw.size() - cut);
    return packCompressed(raw);
}
// Three records: the second has an empty explanation and the third has a fifth field.
const std::string kThree = "JCDJ&!CHECKLEVELEX&!\xbc\xec\xb2\xe2\xb5\xc8\xbc\xb6&!p1!%&"
                           "GWP&!GIVE&!\xb8\xf8\xce\xef\xc6\xb7&!!%&"
                           "TC&!TAKE&!x&!y&!extra!%&";
}  // namespace

TEST(CommandText, ParsesRecordsAndStopsEarly) {
    auto r = parseCommandText(kThree);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].keyword, "CHECKLEVELEX");
    EXPECT_EQ(r[0].chineseName, "\xbc\xec\xb2\xe2\xb5\xc8\xbc\xb6");
    EXPECT_EQ(r[1].explanation, "");
    EXPECT_EQ(r[2].explanation, "y");  // fields after the fourth are ignored

    struct Case {
        const char* name;
        std::string text;
        size_t count;
        size_t filled;  // records before the stop
    } cases[] = {
        {"trailing separator adds no record", "A&!K&!N&!E!%&", 1, 1},
        {"double separator stops at the empty record", "A&!K&!N&!E!%&!%&B&!L&!M&!F", 3, 1},
        {"empty first field stops", "A&!K&!N&!E!%&&!X&!Y&!Z!%&B&!L&!M&!F", 3, 1},
        {"text after NUL is ignored", std::string("A&!K&!N&!E\0!%&B&!L", 18), 1, 1},
        {"empty text", "", 0, 0},
        {"short record keeps what it has", "A&!K", 1, 1},
    };
    for (const auto& c : cases) {
        auto records = parseCommandText(c.text);
        EXPECT_EQ(records.size(), c.count) << c.name;
        // filled counts records up to the first one with empty initials, so records after a stop
        // may be present but empty.
        size_t filled = 0;
        while (filled < records.size() && !records[filled].initials.empty()) ++filled;
        EXPECT_EQ(filled, c.filled) << c.name;
    }
    EXPECT_EQ(parseCommandText(formatCommandText(r)).size(), 3u);
}

TEST(CommandTable, LoadsDataAndUsageFiles) {
    test::TempDir dir;
    dir.write("data2", dataFile(kThree));
    dir.write("data22", usageFile({5, 0, 7}));
    CommandTable table;
    table.load(dir.path(), 2);
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.record(1).keyword, "CHECKLEVELEX");
    EXPECT_EQ(table.record(1).usageCount, 5);
    EXPECT_EQ(table.record(3).usageCount, 7);
    // Index 0 and count + 1 both fall outside the 1-based range.
    EXPECT_EQ(table.record(0).keyword, "");  // out of range: empty record
    EXPECT_EQ(table.record(4).keyword, "");

    // record returns a reference, so this changes the table: 0 + 3 is what saveUsage writes and
    // the reload reads.
    table.record(2).usageCount += 3;
    ASSERT_TRUE(table.saveUsage(dir.path(), 2));
    CommandTable again;
    again.load(dir.path(), 2);
    EXPECT_EQ(again.record(2).usageCount, 3);
    EXPECT_TRUE(fileExists(dir.file("data2")));  // the usage file never collides with the data file
}

TEST(CommandTable, UsageFileAppliedByPosition) {
    CommandTable table;
    std::string data = dataFile(kThree);
    table.loadFromBytes(data, usageFile({1}));
    EXPECT_EQ(table.record(1).usageCount, 1);
    EXPECT_EQ(table.record(2).usageCount, 0);  // short file: the rest stay 0

    table.loadFromBytes(data, usageFile({1, 2, 3, 4, 5}));
    EXPECT_EQ(table.record(3).usageCount, 3);  // longer file: excess ignored

    // Cutting 2 bytes from 0x01020304 leaves its low bytes 04 03, which are read as 0x0304.
    table.loadFromBytes(data, usageFile({9, 0x01020304}, 2));  // final partial integer: low bytes only
    EXPECT_EQ(table.record(2).usageCount, 0x0304);

    // Bytes that are not a packed block reset every count to 0.
    table.loadFromBytes(data, "corrupt");
    EXPECT_EQ(table.record(1).usageCount, 0);
}

TEST(CommandTable, CorruptDataGivesEmptyTableAndNothingIsWritten) {
    test::TempDir dir;
    CommandTable table;
    table.load(dir.path(), 2);  // no file at all
    EXPECT_EQ(table.count(), 0);
    // With no records loaded, saveUsage fails and creates no usage file.
    EXPECT_FALSE(table.saveUsage(dir.path(), 2));
    EXPECT_FALSE(fileExists(dir.file("data22")));

    dir.write("data3", "not a data file at all!");
    dir.write("data23", usageFile({4}));
    table.load(dir.path(), 3);
    EXPECT_EQ(table.count(), 0);

    table.loadFromBytes(encryptBlock(packCompressed(kThree), "wrong password"), "");
    EXPECT_EQ(table.count(), 0);
}
