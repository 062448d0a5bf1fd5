/*
 * Builds ServerData by reading a server tree's text lists and databases into per-kind name tables,
 * map links and placement rows. load resolves each source from the Envir folder, registers it with
 * addSource, reads it through readFile, which records size and encoding problems, and hands the
 * bytes to one reader per format. Readers add names through addEntry, which keys them by nameKey
 * and keeps the first of equal names. One byte buffer is shared by every source in load, so each
 * reader runs before the next file is read. The text readers mark their kind known when they run,
 * so a missing or unreadable file leaves it unjudged.
 */
#include "server/server_data.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/utf8_path.h"

namespace ms {

namespace {

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// The next field of a line, the fields separated by any of the given bytes (runs count as one),
// as the engines' GetValidStr3 takes them; *at moves past it.
std::string_view nextField(std::string_view line, size_t* at, std::string_view separators) {
    // Separators are skipped before the field, not after, so *at may rest on one: "  a,b" with
    // separators " ," gives "a" with *at at 3, then "b". The field is taken a character at a time,
    // so a trail byte equal to a separator does not end it.
    size_t i = *at;
    while (i < line.size() && separators.find(line[i]) != std::string_view::npos) ++i;
    size_t start = i;
    while (i < line.size() && separators.find(line[i]) == std::string_view::npos) i += charLength(line, i);
    *at = i;
    return line.substr(start, i - start);
}

// Calls each with every line and its 1-based number, a trailing \r removed; a final newline adds
// no empty line, and empty input calls nothing.
template <class Each>
void forEachLine(std::string_view bytes, Each each) {
    int number = 0;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line, ++number);
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlankByte(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlankByte(s.back())) s.remove_suffix(1);
    return s;
}

// Quotes come off only when both ends carry one, so a lone '"' stays.
std::string_view unquoted(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Joins name onto parent and resolves the result, the form load uses for every file and folder.
std::string folder(const std::string& parent, std::string_view name) {
    return resolvePath(joinPath(parent, name));
}

}  // namespace

std::string_view serverKindName(ServerKind kind) {
    switch (kind) {
    case ServerKind::Item:
        return "item";
    case ServerKind::Monster:
        return "monster";
    case ServerKind::Map:
        return "map";
    case ServerKind::Magic:
        return "magic";
    }
    // A value outside the enum gives an empty name.
    return "";
}

// E.g. "Ab1" gives "AB1"; bytes at or above 0x80 are left unchanged.
std::string nameKey(std::string_view gbk) {
    std::string key(gbk);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// Lead bytes must be 0x81-0xFE and trail bytes 0x40-0xFE other than 0x7F; a lead byte as the last
// byte fails.
bool isCleanGbk(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Runs of ASCII, most of a list, are passed eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            uint64_t word;
            // memcpy reads the eight bytes without assuming alignment; any high bit stops the fast
            // path at i, and the byte checks below take over from that word's first byte.
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) continue;
        if (c == 0x80 || c == 0xFF || i + 1 >= bytes.size()) return false;
        // The trail byte is consumed here, and the loop's ++i moves past it.
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    }
    return true;
}

// Accepts lead bytes of the two-, three- and four-byte forms, each followed by that many 10xxxxxx
// continuation bytes; text that is all ASCII returns false.
bool looksUtf8(std::string_view bytes) {
    bool wide = false;
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the end of the bytes, a stray continuation byte or an invalid lead
        // byte makes the whole text not UTF-8.
        if (more < 0 || i + static_cast<size_t>(more) >= bytes.size()) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        wide = true;
        i += static_cast<size_t>(more) + 1;
    }
    return wide;
}

// Returns the new source's index, which entries, rows and links store to refer back to it.
int ServerData::addSource(std::string path, std::string what) {
    sources_.push_back({std::move(path), std::move(what), 0, false});
    return static_cast<int>(sources_.size()) - 1;
}

void ServerData::addEntry(ServerKind kind, ServerEntry entry) {
    const int k = static_cast<int>(kind);
    // Nameless entries are dropped, and a source's count rises only for entries actually added, so
    // duplicates do not count.
    if (entry.name.empty()) return;
    // The engines take the first of two equal names (their lookups stop at the first match).
    if (!index_[k].emplace(nameKey(entry.name), entries_[k].size()).second) return;
    if (entry.source >= 0 && entry.source < static_cast<int>(sources_.size()))
        ++sources_[static_cast<size_t>(entry.source)].count;
    entries_[k].push_back(std::move(entry));
}

// Looks up by nameKey, so any ASCII letter case matches; the pointer refers into entries_, and a
// later addEntry of that kind may invalidate it.
const ServerEntry* ServerData::find(ServerKind kind, std::string_view gbk) const {
    const int k = static_cast<int>(kind);
    auto it = index_[k].find(nameKey(gbk));
    return it == index_[k].end() ? nullptr : &entries_[k][it->second];
}

void ServerData::addProblem(std::string path, int line, std::string message) {
    problems_.push_back({std::move(path), line, std::move(message)});
}

// On failure, a file whose size exceeds the limit gets a size message and any other failure the
// reader's error; either way false keeps load from running the source's reader.
bool ServerData::readFile(const std::string& path, std::string& bytes, bool text) {
    std::string error;
    if (!readFileBytes(path, bytes, &error, kMaxServerDataFileBytes)) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(pathFromUtf8(path), ec);
        if (!ec && size > kMaxServerDataFileBytes)
            addProblem(path, 0,
                       "文件过大 (" + std::to_string((size + (1u << 20) - 1) >> 20) + " MiB, 上限 " +
                           std::to_string(kMaxServerDataFileBytes >> 20) + " MiB), 未读取");
        else addProblem(path, 0, "无法读取: " + error);
        return false;
    }
    bytesRead_ += bytes.size();
    // GBK Chinese is hardly ever valid UTF-8 too, while UTF-8 Chinese often passes as GBK bytes.
    if (text && looksUtf8(bytes))
        addProblem(path, 0, "文件是 UTF-8 编码, 引擎按 GBK 读取, 其中的中文名字在引擎里是乱码");
    else if (text && !isCleanGbk(bytes))
        addProblem(path, 0, "文件含有不是 GBK 的字节, 这些名字在引擎里与脚本对不上");
    // Encoding problems do not stop the read: the names are still taken in.
    return true;
}

void ServerData::readMapInfo(std::string_view bytes, int source) {
    // Maps become known as soon as the file is read, even if it defines none.
    setKnown(ServerKind::Map);
    sources_[static_cast<size_t>(source)].read = true;
    // TFrmDB.LoadMapInfo (LocalDB.pas): "[id title ...] flags" defines a map, the id ending at
    // '|', '/' or '\' (what follows names the map file it reuses); any other line not starting
    // with ';' is a connection "id x y -> id x y".
    forEachLine(bytes, [&](std::string_view raw, int number) {
        std::string_view line = raw;
        // A comment must start in the first byte.
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') {
            // Without ']' the rest of the line is taken as inside; e.g. "[D001|D002 Cave] SAFE"
            // gives id D001|D002 and title Cave, and the id is then cut to D001.
            const size_t close = line.find(']');
            std::string_view inside =
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
            size_t at = 0;
            std::string_view id = nextField(inside, &at, " ,\t");
            std::string_view title = trimmed(inside.substr(at));
            size_t cut = id.find_first_of("|/\\");
            if (cut != std::string_view::npos) id = id.substr(0, cut);
            size_t titleAt = 0;
            std::string_view firstTitle = nextField(title, &titleAt, " ,\t");
            ServerEntry e;
            e.name = GbkText(trimmed(id));
            e.title = GbkText(unquoted(firstTitle));
            e.source = source;
            e.line = number;
            addEntry(ServerKind::Map, std::move(e));
            return;
        }
        // "loadmapinfo FILE" lines take in Envir/MapInfo/FILE, which is not read here.
        if (line.size() >= 11 && nameKey(line.substr(0, 11)) == "LOADMAPINFO") return;
        size_t at = 0;
        MapLink link;
        // E.g. "0 10 20 -> 3 30 40" gives a link from 0 at 10,20 to 3 at 30,40; a ';' right after
        // the last number ends it.
        link.from = GbkText(nextField(line, &at, " ,\t"));
        link.x = readInteger(nextField(line, &at, " ,\t"));
        link.y = readInteger(nextField(line, &at, " ,\t"));
        // The arrow is taken with the separators, as the engine takes it: the target comes next.
        link.to = GbkText(nextField(line, &at, " ,->\t"));
        link.toX = readInteger(nextField(line, &at, " ,\t"));
        link.toY = readInteger(nextField(line, &at, " ,;\t"));
        link.source = source;
        link.line = number;
        // A line with no origin or no target is not a link and is dropped.
        if (link.from.empty() || link.to.empty()) return;
        links_.push_back(std::move(link));
    });
}

void ServerData::readPlacedRows(std::string_view bytes, int source, std::vector<PlacedRow>& into,
                                int mapField, int nameField, int minFields) {
    // Unlike the database readers this marks no kind known: placement rows only refer to maps.
    sources_[static_cast<size_t>(source)].read = true;
    forEachLine(bytes, [&](std::string_view raw, int number) {
        std::string_view line = raw;
        size_t at = 0;
        while (at < line.size() && isBlankByte(line[at])) ++at;
        if (at >= line.size() || line[at] == ';') return;
        PlacedRow row;
        int fields = 0;
        for (;; ++fields) {
            // nextField skips blanks itself; before repeats that skip to record where the field
            // truly begins, kept as mapByte.
            size_t before = at;
            while (before < line.size() && isBlankByte(line[before])) ++before;
            std::string_view value = nextField(line, &at, " \t");
            if (value.empty()) break;
            // With MonGen's settings (map 0, name 3, at least 4 fields), "D001 10 20 Hen 5 3 1"
            // gives map D001 at byte 0 and name Hen, while "D001 10 20" has 3 fields and is
            // dropped.
            if (fields == mapField) row.map = GbkText(value), row.mapByte = before;
            if (fields == nameField) row.name = GbkText(unquoted(value));
        }
        if (fields < minFields || row.map.empty()) return;
        row.source = source;
        row.line = number;
        into.push_back(std::move(row));
        ++sources_[static_cast<size_t>(source)].count;
    });
}

void ServerData::readTextExport(ServerKind kind, std::string_view bytes, int source, int nameField) {
    // The kind is marked known before reading, so even an empty export makes every name of that
    // kind count as missing.
    setKnown(kind);
    sources_[static_cast<size_t>(source)].read = true;
    forEachLine(bytes, [&](std::string_view line, int number) {
        if (line.empty() || line.front() == ';') return;
        std::vector<std::string_view> fields = splitSeparatedViews(line, ";");
        // A line too short to reach the name field is skipped; the name is trimmed of blanks but
        // keeps any quotes.
        if (static_cast<int>(fields.size()) <= nameField) return;
        ServerEntry e;
        e.name = GbkText(trimmed(fields[static_cast<size_t>(nameField)]));
        e.source = source;
        e.line = number;
        addEntry(kind, std::move(e));
    });
}

ServerData ServerData::load(const std::string& envirUtf8) {
    ServerData data;
    std::string bytes;
    // textSource adds a source only for a file that exists and runs its reader only when readFile
    // succeeds; the reader sees the shared bytes buffer filled just before.
    auto textSource = [&](std::string_view name, auto read) {
        const std::string path = folder(envirUtf8, name);
        if (!fileExists(path)) return;
        const int source = data.addSource(path, std::string(name));
        if (data.readFile(path, bytes)) read(source);
    };
    textSource("MapInfo.txt", [&](int s) { data.readMapInfo(bytes, s); });
    // TFrmDB.LoadMonGen: map x y monster range count time; a row without a monster is skipped.
    textSource("MonGen.txt", [&](int s) { data.readPlacedRows(bytes, s, data.monGen_, 0, 3, 4); });
    // TFrmDB.LoadNpcs: name type map x y flag appearance; one without an appearance is skipped.
    textSource("Npcs.txt", [&](int s) { data.readPlacedRows(bytes, s, data.npcs_, 2, 0, 7); });
    // TFrmDB.LoadMerchant: script map x y name flag appearance, the same.
    textSource("Merchant.txt", [&](int s) { data.readPlacedRows(bytes, s, data.merchants_, 1, 4, 7); });

    // TFrmDB.LoadMonitems: one file a monster, "Envir/MonItems/<name>.txt", a line "1/10 name".
    const std::string monItems = folder(envirUtf8, "MonItems");
    // The whole folder is one source whose count is the number of files read; each file still
    // passes through readFile with its size and encoding checks, and rows are only counted, not
    // kept by name.
    if (isDirectory(monItems)) {
        const int source = data.addSource(monItems, "MonItems");
        std::error_code ec;
        // With the error_code overload, a folder that cannot be opened iterates nothing instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(pathFromUtf8(monItems), ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string path = genericUtf8FromPath(entry.path());
            if (!data.readFile(path, bytes)) continue;
            ++data.monItemFiles_;
            forEachLine(bytes, [&](std::string_view line, int) {
                // A row is a line that is not empty, does not start with ';' and is not all
                // blanks.
                if (!line.empty() && line.front() != ';' && !trimmed(line).empty()) ++data.monItemRows_;
            });
        }
        data.sources_[static_cast<size_t>(source)].read = true;
        data.sources_[static_cast<size_t>(source)].count = data.monItemFiles_;
    }

    std::error_code ec;
    // The database folder lies two levels above Envir; weakly_canonical folds the .. steps into a
    // plain path.
    const std::string db = genericUtf8FromPath(std::filesystem::weakly_canonical(
        pathFromUtf8(resolvePath(joinPath(envirUtf8, "../../Mud2/DB"))), ec));
    // Without the database folder no item, monster or magic source is read, so those kinds stay
    // unknown.
    if (!isDirectory(db)) return data;
    // Mir200/!setup.txt, [Server]: UseSqliteDB=1 and SqliteDBName=D:\...\HeroDB.db make the engine
    // read all three from that SQLite file (its name is looked for in Mud2/DB).
    std::string setup;
    // !setup.txt lies one level above Envir; keys match in any ASCII case, and only the file-name
    // part of SqliteDBName is kept, looked up in the database folder.
    if (readFileBytes(folder(envirUtf8, "../!setup.txt"), setup, nullptr, kMaxServerDataFileBytes)) {
        bool useSqlite = false;
        std::string sqliteName;
        forEachLine(setup, [&](std::string_view line, int) {
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) return;
            const std::string key = nameKey(trimmed(line.substr(0, eq)));
            const std::string_view value = trimmed(line.substr(eq + 1));
            if (key == "USESQLITEDB") useSqlite = readInteger(value) != 0;
            if (key == "SQLITEDBNAME") sqliteName = fileNamePart(value);
        });
        if (useSqlite && !sqliteName.empty()) {
            const std::string file = folder(db, sqliteName);
            const int source = data.addSource(file, sqliteName);
            if (fileExists(file)) data.readSqlite(file, source);
            else
                data.addProblem(file, 0,
                                "!setup.txt 设置引擎从这个 SQLite 数据库读取物品、怪物和技能, 但文件不存在");
            // Once SQLite is chosen, the Paradox tables and exports are not tried, whether or not
            // its file exists.
            return data;
        }
    }
    // For each kind: its Paradox table, its text export and the index of the export's name field.
    struct Table {
        ServerKind kind;
        const char* table;
        const char* text;
        int nameField;
    };
    // The exports keep the table's fields in order, the name second for items and magic, first
    // for monsters (as the Monster table has no index field).
    for (const Table& t : {Table{ServerKind::Item, "StdItems.DB", "stditems.txt", 1},
                           Table{ServerKind::Monster, "Monster.DB", "monster.txt", 0},
                           Table{ServerKind::Magic, "Magic.DB", "magic.txt", 1}}) {
        const std::string table = folder(db, t.table);
        if (fileExists(table)) {
            const int source = data.addSource(table, t.table);
            data.readParadox(t.kind, table, source);
            // When the table leaves the kind known its export is skipped; otherwise the export is
            // tried as a fallback, each recorded as its own source.
            if (data.knows(t.kind)) continue;
        }
        const std::string text = folder(db, t.text);
        if (fileExists(text)) {
            const int source = data.addSource(text, t.text);
            if (data.readFile(text, bytes)) data.readTextExport(t.kind, bytes, source, t.nameField);
        }
    }
    return data;
}

}  // namespace ms
