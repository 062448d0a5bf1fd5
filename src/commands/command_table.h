#pragma once
// CommandTable: the commands of one server engine, read from its command data file ("data" + N)
// and usage file ("data2" + N) in one folder. Records are numbered 1..count() in file order;
// record(i) outside that range is a programming error (checked, returns an empty record).
// Loading never fails: a missing or corrupt data file gives an empty table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/encrypted_block.h"
#include "common/gbk_text.h"

namespace ms {

struct CommandRecord {
    GbkText initials;
    GbkText keyword;
    GbkText chineseName;
    GbkText explanation;
    int32_t usageCount = 0;
    // Fields after the fourth, which older readers of the data file skip: the kind ("condition",
    // "action", "both" or empty) and the signature text (see command_signature.h; empty: unknown).
    GbkText kind;
    GbkText signature;
};

// Command text: records separated by "!%&", fields by "&!", read up to the first NUL. Loading
// stops at a record with no field or an empty first field; the records after it still count
// (as empty records). A record with fewer than four fields keeps the fields it has; a fifth and a
// sixth field are the kind and the signature.
std::vector<CommandRecord> parseCommandText(std::string_view text);
// The inverse, for building data files: records joined by "!%&", fields by "&!".
std::string formatCommandText(const std::vector<CommandRecord>& records);

std::string commandDataPath(std::string_view folder, int engine);  // folder/data<N>
std::string usageFilePath(std::string_view folder, int engine);    // folder/data2<N>

class CommandTable {
public:
    // Reads folder/data<engine> and folder/data2<engine>, replacing the whole table. A missing data
    // file gives an empty table; one that cannot be used (a folder, FIFO or device, larger than
    // kMaxDataFileBytes, unreadable) too, and then false with *problem naming it.
    bool load(std::string_view folder, int engine, std::string_view password = kDefaultCommandPassword,
              std::string* problem = nullptr);
    // The same from the data file and the usage file named (they may lie in different folders).
    bool loadFiles(const std::string& dataPath, const std::string& usagePath,
                   std::string_view password = kDefaultCommandPassword, std::string* problem = nullptr);
    // The same from bytes already read (tests, the command line tool).
    void loadFromBytes(std::string_view dataFile, std::string_view usageFile,
                       std::string_view password = kDefaultCommandPassword);
    // Writes the usage counts (count() >= 1 only), atomically. False when nothing was written; a
    // failed write is also noted on standard error, once per run. Uses gained since the load (or
    // the last save) are added to the counts the file holds now, so two editors running on the
    // same folder never lose each other's; the caller serialises the save with other processes
    // (a FileLock). The table then holds the merged counts.
    bool saveUsage(std::string_view folder, int engine, std::string* error = nullptr);
    std::string usageBytes() const;  // the usage file's content for the current counts

    int count() const { return static_cast<int>(records_.size()); }
    const CommandRecord& record(int i) const;
    CommandRecord& record(int i);
    const std::vector<CommandRecord>& records() const { return records_; }
    std::vector<CommandRecord>& records() { return records_; }
    void clear() { records_.clear(); }

private:
    std::vector<CommandRecord> records_;
    std::vector<int32_t> savedUsage_;  // counts as last read from or written to the file
};

}  // namespace ms
