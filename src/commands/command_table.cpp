/*
 * Builds a command table from two files: the data file goes through decryptBlock, then
 * unpackCompressed, then parseCommandText to become records, and the usage file, once unpacked,
 * gives each record a 4-byte little-endian count by position. savedUsage_ keeps the counts as they
 * were at the last load or save, so saveUsage can add only the uses gained since then to whatever
 * the usage file holds at save time. Records are numbered from 1, and an index outside that range
 * gets a shared empty record instead of a vector access.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <climits>

#include "commands/compressed_block.h"
#include "common/file_io.h"
#include "common/path_resolve.h"

namespace ms {

namespace {
// What the const record() returns for an index outside 1..count().
const CommandRecord kEmptyRecord{};
// What the non-const record() hands out for an index outside the range; it is shared by every
// table and cleared on each such call, so anything written through it is lost.
CommandRecord gScratchRecord;
}  // namespace

std::vector<CommandRecord> parseCommandText(std::string_view text) {
    // Everything from the first NUL onward is dropped before splitting.
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // One pass over the text for both separators. Records are split first, so "&!" counts as a
    // field separator only when its "!" does not begin a record separator; the result is the
    // same as splitting records at "!%&" and then each record at "&!".
    std::vector<CommandRecord> records;
    std::vector<std::string_view> fields;
    bool stopped = false;
    auto endRecord = [&](std::string_view lastField) {
        // The piece after the last field separator counts only when it is not empty.
        if (!lastField.empty()) fields.push_back(lastField);
        records.emplace_back();
        // Once stopped, every later record is still appended but left default-constructed, so
        // numbering keeps file positions. For "a&!b!%&!%&c&!d!%&" there are three records: {a, b},
        // then an empty one that stops loading, then an empty third, not {c, d}.
        if (!stopped && (fields.empty() || fields[0].empty())) stopped = true;
        if (!stopped) {
            CommandRecord& r = records.back();
            r.initials = fields[0];
            if (fields.size() > 1) r.keyword = fields[1];
            if (fields.size() > 2) r.chineseName = fields[2];
            if (fields.size() > 3) r.explanation = fields[3];
            if (fields.size() > 4) r.kind = fields[4];
            if (fields.size() > 5) r.signature = fields[5];
        }
        fields.clear();
    };
    const size_t n = text.size();
    auto recordSeparatorAt = [&](size_t i) {
        return i + 2 < n && text[i] == '!' && text[i + 1] == '%' && text[i + 2] == '&';
    };
    size_t recordStart = 0, fieldStart = 0, i = 0;
    while (i < n) {
        char c = text[i];
        if (c == '!' && recordSeparatorAt(i)) {
            endRecord(text.substr(fieldStart, i - fieldStart));
            i += 3;
            recordStart = fieldStart = i;
        } else if (c == '&' && i + 1 < n && text[i + 1] == '!' && !recordSeparatorAt(i + 1)) {
            fields.push_back(text.substr(fieldStart, i - fieldStart));
            i += 2;
            fieldStart = i;
        } else {
            // A byte that isLeadByte accepts is skipped together with the next byte, so that
            // second byte is never tested as "!" or "&".
            i += isLeadByte(static_cast<unsigned char>(c)) ? 2 : 1;
        }
    }
    // Text after the last "!%&" still forms a record; text that ends in "!%&", or empty text, adds
    // nothing here.
    if (recordStart < n) endRecord(text.substr(fieldStart));
    return records;
}

std::string formatCommandText(const std::vector<CommandRecord>& records) {
    std::string out;
    for (const CommandRecord& r : records) {
        // Only the first four fields are written; kind, signature and usageCount are not part of
        // the output.
        out.append(r.initials).append("&!").append(r.keyword).append("&!");
        out.append(r.chineseName).append("&!").append(r.explanation).append("!%&");
    }
    return out;
}

std::string commandDataPath(std::string_view folder, int engine) {
    return joinPath(folder, "data" + std::to_string(engine));
}

std::string usageFilePath(std::string_view folder, int engine) {
    return joinPath(folder, "data2" + std::to_string(engine));
}

namespace {
// Counts of a usage file for `records` records, by position (missing ones read as 0).
void readUsageCounts(std::string_view usageFile, std::vector<CommandRecord>& records) {
    // With nothing to fill, or no usage bytes, the counts keep the values they already have.
    if (records.empty() || usageFile.empty()) return;
    std::string counts = unpackCompressed(usageFile);
    std::vector<CommandRecord>& records_ = records;
    // At most four bytes per record are read; extra bytes are ignored. With 6 bytes for 3 records,
    // record 1 takes bytes 0-3, record 2 gets only its low two bytes from bytes 4-5, and record 3
    // is untouched.
    size_t bytes = std::min(counts.size(), records_.size() * 4);
    for (size_t k = 0; k < bytes; ++k) {
        // Little-endian, by position; a final partial integer replaces only its low bytes.
        uint32_t value = static_cast<uint32_t>(records_[k / 4].usageCount);
        unsigned shift = 8 * (k % 4);
        value = (value & ~(0xFFu << shift)) |
                (static_cast<uint32_t>(static_cast<unsigned char>(counts[k])) << shift);
        records_[k / 4].usageCount = static_cast<int32_t>(value);
    }
}

std::vector<int32_t> countsOf(const std::vector<CommandRecord>& records) {
    std::vector<int32_t> counts;
    counts.reserve(records.size());
    for (const CommandRecord& r : records) counts.push_back(r.usageCount);
    return counts;
}
}  // namespace

void CommandTable::loadFromBytes(std::string_view dataFile, std::string_view usageFile,
                                 std::string_view password) {
    // A wrong password or a damaged file makes decryptBlock or unpackCompressed return empty, and
    // empty text parses to no records.
    records_ = parseCommandText(unpackCompressed(decryptBlock(dataFile, password)));
    readUsageCounts(usageFile, records_);
    // The baseline that saveUsage measures gains against.
    savedUsage_ = countsOf(records_);
}

bool CommandTable::load(std::string_view folder, int engine, std::string_view password,
                        std::string* problem) {
    return loadFiles(commandDataPath(folder, engine), usageFilePath(folder, engine), password, problem);
}

bool CommandTable::loadFiles(const std::string& dataPath, const std::string& usagePath,
                             std::string_view password, std::string* problem) {
    std::string data, usage, why;
    bool usable = true;
    // When the path is neither a file nor a folder, nothing is read: data stays empty and usable
    // stays true, so the result is an empty table and success.
    if (fileExists(dataPath) || isDirectory(dataPath)) {
        usable = readFileBytes(dataPath, data, &why, kMaxDataFileBytes);
        if (!usable && problem) *problem = why;
    }
    // The usage file is read only when there is data to attach counts to.
    if (!data.empty()) usage = readFileOrEmpty(usagePath, kMaxDataFileBytes);
    loadFromBytes(data, usage, password);
    return usable;
}

std::string CommandTable::usageBytes() const {
    std::string raw(records_.size() * 4, '\0');
    for (size_t i = 0; i < records_.size(); ++i) {
        uint32_t v = static_cast<uint32_t>(records_[i].usageCount);
        for (int b = 0; b < 4; ++b) raw[4 * i + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    return packCompressed(raw);
}

bool CommandTable::saveUsage(std::string_view folder, int engine, std::string* error) {
    if (records_.empty()) return false;
    const std::string path = usageFilePath(folder, engine);
    // Fresh records with zero counts, filled from the usage file as it is now, which may include
    // another process's saves.
    std::vector<CommandRecord> onDisk(records_.size());
    readUsageCounts(readFileOrEmpty(path, kMaxDataFileBytes), onDisk);
    std::vector<CommandRecord> merged = records_;
    for (size_t i = 0; i < merged.size(); ++i) {
        // A record past the end of savedUsage_ counts in full. For example, if a record was loaded
        // at 5, has reached 8 here, and the file now holds 10, it is saved as 10 + 3 = 13. The sum
        // is held to the range 0..INT32_MAX.
        const int64_t gained =
            int64_t{records_[i].usageCount} - (i < savedUsage_.size() ? int64_t{savedUsage_[i]} : int64_t{0});
        const int64_t sum = int64_t{onDisk[i].usageCount} + gained;
        merged[i].usageCount = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
    }
    // The merged counts are swapped in so usageBytes encodes them. On failure, the second swap
    // puts the previous counts back.
    std::swap(records_, merged);
    std::string block = usageBytes();
    std::string why;
    // packCompressed returns empty when deflate fails.
    if (block.empty() || !writeFileAtomic(path, block, &why)) {
        std::swap(records_, merged);
        if (!block.empty()) noteWriteFailureOnce(path, why);
        if (error) *error = why;
        return false;
    }
    // The saved counts become the new baseline, so the same gain is not added twice.
    savedUsage_ = countsOf(records_);
    return true;
}

const CommandRecord& CommandTable::record(int i) const {
    // Indices start at 1, so i maps to records_[i - 1].
    if (i < 1 || i > count()) return kEmptyRecord;
    return records_[static_cast<size_t>(i - 1)];
}

CommandRecord& CommandTable::record(int i) {
    if (i < 1 || i > count()) {
        // Reset so a caller never sees what an earlier out-of-range write left.
        gScratchRecord = CommandRecord{};
        return gScratchRecord;
    }
    return records_[static_cast<size_t>(i - 1)];
}

}  // namespace ms
