// The Paradox tables of Mud2/DB, read with pxlib where the build has it. The header is checked
// against the file's size first: a table cut short is named as damaged instead of being read as
// far as it goes.
#include <cstring>
#include <iterator>
#include <memory>

#include "common/file_io.h"
#include "server/server_data.h"

#ifdef MIRSCRIPT_HAVE_PXLIB
// pxlib's header declares its functions without C linkage of their own.
extern "C" {
#include <paradox.h>
}
#endif

namespace ms {

namespace {

// The fields worth showing for each kind, by the names the engines' tables give them.
const char* const kItemStats[] = {"StdMode", "Shape", "Weight", "DuraMax",   "Ac",   "Ac2",
                                  "Mac",     "Mac2",  "Dc",     "Dc2",       "Mc",   "Mc2",
                                  "Sc",      "Sc2",   "Need",   "NeedLevel", "Price"};
// Field names are compared without ASCII case, so "lvl" matches "Lvl".
const char* const kMonsterStats[] = {"Race", "Lvl", "Exp", "HP", "MP", "AC", "MAC", "DC", "DCMAX"};
const char* const kMagicStats[] = {"MagID", "Job", "Spell", "Power", "MaxPower"};

// Case-insensitive ASCII compare by OR-ing 0x20 into each byte; maybe_unused because its callers
// are all in the pxlib branch.
[[maybe_unused]] bool sameAscii(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    // Equal only when both strings end at the same place.
    return *a == *b;
}

// Little-endian 16-bit read; the caller must keep at+1 inside b.
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}

}  // namespace

// Returns the wanted table's own spelling of a field that matches by length and ASCII case, or
// nullptr; the SQLite reader uses that pointer both as its filter and as the stored stat name.
const char* shownStatName(ServerKind kind, std::string_view field) {
    const char* const* wanted = kind == ServerKind::Item      ? kItemStats
                                : kind == ServerKind::Monster ? kMonsterStats
                                                              : kMagicStats;
    const size_t count = kind == ServerKind::Item      ? std::size(kItemStats)
                         : kind == ServerKind::Monster ? std::size(kMonsterStats)
                                                       : std::size(kMagicStats);
    // Maps have no stat fields.
    if (kind == ServerKind::Map) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        std::string_view w = wanted[i];
        if (w.size() != field.size()) continue;
        bool same = true;
        for (size_t k = 0; k < w.size() && same; ++k) same = (w[k] | 0x20) == (field[k] | 0x20);
        if (same) return wanted[i];
    }
    return nullptr;
}

// Reads one Paradox table into entries of kind, each tagged with source and its 1-based record
// number.
void ServerData::readParadox(ServerKind kind, const std::string& path, int source) {
    std::string bytes;
    // If the file cannot be read nothing is added and the kind is not set known.
    if (!readFile(path, bytes, false)) return;
    // Header: record size, header size, file type, block size in KiB, records, blocks in use,
    // blocks in the file (the Paradox 4 layout every engine's tables use).
    if (bytes.size() < 0x58) {
        addProblem(path, 0,
                   "Paradox 表已损坏: 文件只有 " + std::to_string(bytes.size()) + " 字节, 连表头都不完整");
        return;
    }
    // Header size sits at offset 2, block size in KiB at byte 5 and the file's block count at
    // 0x0C.
    const size_t headerSize = le16(bytes, 2);
    const size_t blockSize = static_cast<size_t>(static_cast<unsigned char>(bytes[5])) * 1024;
    const size_t fileBlocks = le16(bytes, 0x0C);
    // Rejects a zero record size, a header shorter than its fixed part, a zero block size, or
    // blocks reaching past the end; a 2048-byte header with ten 2 KiB blocks needs 22528 bytes.
    if (le16(bytes, 0) == 0 || headerSize < 0x58 || blockSize == 0 ||
        headerSize + fileBlocks * blockSize > bytes.size()) {
        addProblem(path, 0,
                   "Paradox 表已损坏: 表头说有 " + std::to_string(fileBlocks) + " 个数据块, 文件只有 " +
                       std::to_string(bytes.size()) + " 字节 (不完整或不是 Paradox 表)");
        return;
    }
#ifdef MIRSCRIPT_HAVE_PXLIB
    struct Errors {
        std::string first;
    } errors;
    // Keeps only pxlib's first error message for the problem texts below.
    auto handler = [](pxdoc_t*, int, const char* msg, void* data) {
        auto* e = static_cast<Errors*>(data);
        if (e->first.empty() && msg) e->first = msg;
    };
    // A function-local static calls PX_boot once per process, on the first table read.
    static const bool booted = (PX_boot(), true);
    (void)booted;
    // errors is the handler's data pointer and is declared before owner, so it outlives the
    // document that owner closes.
    pxdoc_t* doc = PX_new3(handler, nullptr, nullptr, nullptr, &errors);
    if (!doc) return;
    auto close = [](pxdoc_t* d) {
        PX_close(d);
        PX_delete(d);
    };
    // Closes and deletes doc on every return path.
    std::unique_ptr<pxdoc_t, decltype(close)> owner(doc, close);
    if (PX_open_file(doc, path.c_str()) < 0) {
        addProblem(path, 0,
                   "Paradox 表无法打开: " + (errors.first.empty() ? std::string("格式不对") : errors.first));
        return;
    }
    const int fieldCount = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    const int records = PX_get_num_records(doc);
    // Record size from pxlib's parsed header, used to step through the raw block bytes.
    const int recordSize = doc->px_head->px_recordsize;
    const char* nameField = kind == ServerKind::Magic ? "MagName" : "Name";
    int nameAt = -1, nameLen = 0;
    struct Stat {
        const char* name;
        int offset, length, type;
    };
    std::vector<Stat> stats;
    const char* const* wanted = kind == ServerKind::Item      ? kItemStats
                                : kind == ServerKind::Monster ? kMonsterStats
                                                              : kMagicStats;
    const size_t wantedCount = kind == ServerKind::Item      ? std::size(kItemStats)
                               : kind == ServerKind::Monster ? std::size(kMonsterStats)
                                                             : std::size(kMagicStats);
    // Each field's offset in a record is the running sum of the lengths of the fields before it.
    for (int i = 0, offset = 0; i < fieldCount; offset += fields[i].px_flen, ++i) {
        // Only an alpha field counts as the name; if several match, the last one wins.
        if (sameAscii(fields[i].px_fname, nameField) && fields[i].px_ftype == pxfAlpha)
            nameAt = offset, nameLen = fields[i].px_flen;
        // Stats are taken only from short or long integer fields.
        for (size_t w = 0; w < wantedCount; ++w)
            if (sameAscii(fields[i].px_fname, wanted[w]) &&
                (fields[i].px_ftype == pxfShort || fields[i].px_ftype == pxfLong))
                stats.push_back({wanted[w], offset, fields[i].px_flen, fields[i].px_ftype});
    }
    if (nameAt < 0) {
        addProblem(path, 0, std::string("Paradox 表没有名字字段 ") + nameField + ", 不像引擎的表");
        return;
    }
    const int codePage = doc->px_head->px_doscodepage;
    // The records are taken block by block from the bytes already read, following the chain from
    // the first block: pxlib's own lookup walks the chain again for every record.
    std::vector<char> record(static_cast<size_t>(recordSize));
    int failed = 0, seen = 0;
    bool dirty = false;
    std::vector<bool> visited(fileBlocks + 1, false);
    // Follows the chain from the first-block number at 0x0E; numbers are 1-based, and visited
    // stops a chain that loops or points past fileBlocks.
    for (size_t block = le16(bytes, 0x0E); block >= 1 && block <= fileBlocks && !visited[block];) {
        visited[block] = true;
        // Block n starts (n-1) block sizes after the header; with a 2048-byte header and 2 KiB
        // blocks, block 3 starts at byte 6144.
        const size_t at = headerSize + (block - 1) * blockSize;
        // The last record's offset in the block; negative means an empty block. With 100-byte
        // records and offset 200 the block holds 3 records.
        const auto lastOffset = static_cast<int16_t>(le16(bytes, at + 4));
        const size_t count =
            lastOffset < 0 ? 0 : static_cast<size_t>(lastOffset) / static_cast<size_t>(recordSize) + 1;
        for (size_t i = 0; i < count; ++i) {
            // Records start after the block's 6 header bytes.
            const size_t start = at + 6 + i * static_cast<size_t>(recordSize);
            // A count that would run past the block is cut at the block's end.
            if (start + static_cast<size_t>(recordSize) > at + blockSize) break;
            std::memcpy(record.data(), bytes.data() + start, static_cast<size_t>(recordSize));
            ++seen;
            ServerEntry e;
            const char* name = record.data() + nameAt;
            // The name field is fixed width; strnlen stops at its length or a NUL, then trailing
            // spaces are cut.
            e.name.assign(name, strnlen(name, static_cast<size_t>(nameLen)));
            while (!e.name.empty() && e.name.back() == ' ') e.name.pop_back();
            if (!isCleanGbk(e.name)) dirty = true;
            for (const Stat& s : stats) {
                if (s.type == pxfShort) {
                    short value = 0;
                    // A value pxlib does not report as present adds no stat.
                    if (PX_get_data_short(doc, record.data() + s.offset, s.length, &value) > 0)
                        e.stats.emplace_back(s.name, value);
                } else {
                    long value = 0;
                    if (PX_get_data_long(doc, record.data() + s.offset, s.length, &value) > 0)
                        e.stats.emplace_back(s.name, static_cast<int>(value));
                }
            }
            e.source = source;
            // Counts records across all blocks, so the number is the record's place in chain
            // order.
            e.line = seen;
            addEntry(kind, std::move(e));
        }
        // The next block number is in the block's first two bytes; 0 ends the chain.
        block = le16(bytes, at);
    }
    // Records the header announces but the chain did not reach count as unreadable.
    if (seen < records) failed = records - seen;
    // The source and kind are marked even when records failed, so what was read is still used.
    sources_[static_cast<size_t>(source)].read = true;
    setKnown(kind);
    if (failed)
        addProblem(path, 0,
                   "Paradox 表已损坏: " + std::to_string(failed) + " / " + std::to_string(records) +
                       " 条记录读不出" + (errors.first.empty() ? "" : " (" + errors.first + ")"));
    if (dirty)
        addProblem(path, 0,
                   "表中有名字不是 GBK 编码 (表头的代码页是 " + std::to_string(codePage) +
                       "), 这些名字在引擎里与脚本对不上");
#else
    (void)kind;
    (void)source;
    addProblem(path, 0, "此版本不能读取 Paradox 表, 其中的名字未检查");
#endif
}

}  // namespace ms
