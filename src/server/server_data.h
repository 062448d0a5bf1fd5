#pragma once
// ServerData: what the server itself knows, read from the tree a script lives in: the maps of
// Envir/MapInfo.txt with their connections, the item, monster and magic databases (the Paradox
// tables of Mud2/DB, or the ';'-separated exports some trees keep beside them), and the rows of
// MonGen.txt, MonItems, Npcs.txt and Merchant.txt that name maps, monsters and items.
// A kind whose source is missing stays unknown: nothing is judged against it. A source that is
// there but cannot be used (damaged, not GBK, too large) leaves a problem with a clear message.
// Names are GBK bytes and compare as the Delphi engines' CompareText does (see nameKey).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

enum class ServerKind { Item, Monster, Map, Magic };
inline constexpr int kServerKindCount = 4;
std::string_view serverKindName(ServerKind kind);  // "item", "monster", "map", "magic"

// The key two names share exactly when the engine takes them for the same: every byte a..z as
// A..Z, trail bytes of double-byte characters included, and nothing else changed (full-width
// letters stay apart). CompareText of Delphi's SysUtils works on bytes so, and TUserEngine's
// GetStdItem/GetMonRace/FindMagic and TMapManager.FindMap all compare with it.
std::string nameKey(std::string_view gbk);

struct ServerEntry {
    GbkText name;
    GbkText title;                                   // a map's title
    std::vector<std::pair<std::string, int>> stats;  // selected fields in the table's order
    int source = -1;                                 // index into ServerData::sources()
    int line = 0;                                    // 1-based line of a text, record number of a table
};

struct MapLink {
    GbkText from, to;
    int x = 0, y = 0, toX = 0, toY = 0;
    int source = -1;
    int line = 0;  // 1-based
};

// A row of a list that puts something on a map.
struct PlacedRow {
    GbkText map;
    GbkText name;  // the monster (MonGen), the NPC (Npcs, Merchant)
    int source = -1;
    int line = 0;        // 1-based
    size_t mapByte = 0;  // where the map field starts in the line
};

struct DataSource {
    std::string path;  // UTF-8
    std::string what;  // "MapInfo.txt", "StdItems.DB", ...
    int count = 0;     // names or rows read
    bool read = false;
};

struct DataProblem {
    std::string path;
    int line = 0;         // 0: the whole file
    std::string message;  // Chinese, UTF-8
};

inline constexpr size_t kMaxServerDataFileBytes = size_t{64} << 20;

class ServerData {
public:
    // Reads the sources of the tree whose Envir folder is envir (UTF-8). The databases are looked
    // for in Mud2/DB two folders above it (Mir200/Envir beside Mud2), in any letter case: the
    // SQLite file !setup.txt names when it sets UseSqliteDB=1, else the Paradox tables, else the
    // exports.
    static ServerData load(const std::string& envirUtf8);

    // Whether a source of this kind was read: otherwise every name of it is unknown, not wrong.
    bool knows(ServerKind kind) const { return known_[static_cast<int>(kind)]; }
    const ServerEntry* find(ServerKind kind, std::string_view gbk) const;
    const std::vector<ServerEntry>& entries(ServerKind kind) const {
        return entries_[static_cast<int>(kind)];
    }

    const std::vector<MapLink>& links() const { return links_; }
    const std::vector<PlacedRow>& monGen() const { return monGen_; }
    const std::vector<PlacedRow>& npcs() const { return npcs_; }
    const std::vector<PlacedRow>& merchants() const { return merchants_; }
    int monItemFiles() const { return monItemFiles_; }
    int monItemRows() const { return monItemRows_; }
    const std::vector<DataSource>& sources() const { return sources_; }
    const std::vector<DataProblem>& problems() const { return problems_; }
    uint64_t bytesRead() const { return bytesRead_; }

    // Builders, for the readers and for tests.
    int addSource(std::string path, std::string what);
    void addEntry(ServerKind kind, ServerEntry entry);
    void setKnown(ServerKind kind) { known_[static_cast<int>(kind)] = true; }
    void addProblem(std::string path, int line, std::string message);

    // Readers of one source each, over its bytes (exposed for tests).
    void readMapInfo(std::string_view bytes, int source);
    // A line with fewer than minFields fields is no row: the engine's loader skips it unused.
    void readPlacedRows(std::string_view bytes, int source, std::vector<PlacedRow>& into, int mapField,
                        int nameField, int minFields);
    // A ';'-separated export: one record a line, the name in field nameField.
    void readTextExport(ServerKind kind, std::string_view bytes, int source, int nameField);

    std::vector<PlacedRow>& monGenRows() { return monGen_; }
    std::vector<PlacedRow>& npcRows() { return npcs_; }
    std::vector<PlacedRow>& merchantRows() { return merchants_; }

private:
    // Reads a source whole; a text (not a table) is also checked to be GBK.
    bool readFile(const std::string& path, std::string& bytes, bool text = true);
    void readParadox(ServerKind kind, const std::string& path, int source);
    void readSqlite(const std::string& path, int source);

    std::vector<ServerEntry> entries_[kServerKindCount];
    std::unordered_map<std::string, size_t> index_[kServerKindCount];
    bool known_[kServerKindCount] = {false, false, false, false};
    std::vector<MapLink> links_;
    std::vector<PlacedRow> monGen_, npcs_, merchants_;
    int monItemFiles_ = 0, monItemRows_ = 0;
    std::vector<DataSource> sources_;
    std::vector<DataProblem> problems_;
    uint64_t bytesRead_ = 0;
};

// The name a table field is shown by when it is one of the few shown of its kind (an item's type
// and key stats, a monster's level...), nullptr otherwise; letters compare in any case.
const char* shownStatName(ServerKind kind, std::string_view field);

// Whether bytes read as GBK hold only ASCII and complete GBK characters.
bool isCleanGbk(std::string_view bytes);
// Whether bytes are UTF-8 with at least one character past ASCII: a file saved as UTF-8 that the
// engine, reading GBK, would see garbled.
bool looksUtf8(std::string_view bytes);

}  // namespace ms
