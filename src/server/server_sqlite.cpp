// The SQLite database some engines read their items, monsters and magic from instead of the
// Paradox tables ("UseSqliteDB=1" and "SqliteDBName=" in Mir200/!setup.txt). Its text is UTF-8;
// the engine turns it into GBK before it compares names, and so is it taken here.
#include <vector>

#include "common/text_codec.h"
#include "server/server_data.h"

#ifdef MIRSCRIPT_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace ms {

// Reads three fixed tables, finds each one's name column without regard to case and keeps integer
// columns shownStatName accepts.
void ServerData::readSqlite(const std::string& path, int source) {
#ifdef MIRSCRIPT_HAVE_SQLITE
    sqlite3* db = nullptr;
    // sqlite3_open_v2 usually returns a handle even when it fails, which gives the error message
    // and is closed here.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        addProblem(path, 0, std::string("SQLite 数据库无法打开: ") + (db ? sqlite3_errmsg(db) : "?"));
        sqlite3_close(db);
        return;
    }
    struct Table {
        ServerKind kind;
        const char* name;
        const char* nameColumn;
    };
    for (const Table& t :
         {Table{ServerKind::Item, "StdItems", "Name"}, Table{ServerKind::Monster, "Monster", "Name"},
          Table{ServerKind::Magic, "Magic", "MagName"}}) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT * FROM \"") + t.name + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            addProblem(path, 0, std::string("SQLite 数据库中读不出表 ") + t.name + ": " + sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            // A missing table skips only its kind, which then stays unknown.
            continue;
        }
        int nameAt = -1;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c)
            if (sqlite3_stricmp(sqlite3_column_name(statement, c), t.nameColumn) == 0) nameAt = c;
        if (nameAt < 0) {
            addProblem(path, 0, std::string("SQLite 表 ") + t.name + " 没有名字字段 " + t.nameColumn);
            sqlite3_finalize(statement);
            continue;
        }
        // Per column, the stat name to store or nullptr, worked out once before the rows are
        // stepped.
        std::vector<const char*> shown(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            shown[static_cast<size_t>(c)] = shownStatName(t.kind, sqlite3_column_name(statement, c));
        int row = 0, step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            ++row;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, nameAt));
            // Rows with a NULL name are skipped but still counted, so line stays the row's
            // position.
            if (!text) continue;
            ServerEntry e;
            const std::string_view utf8(text, static_cast<size_t>(sqlite3_column_bytes(statement, nameAt)));
            // UTF-8 text is turned into GBK as the engine does before comparing; text that is not
            // UTF-8 is kept as GBK already.
            e.name = looksUtf8(utf8) ? toGbk(utf8) : GbkText(utf8);
            for (int c = 0; c < columns; ++c)
                if (c != nameAt && shown[static_cast<size_t>(c)] &&
                    sqlite3_column_type(statement, c) == SQLITE_INTEGER)
                    e.stats.emplace_back(shown[static_cast<size_t>(c)], sqlite3_column_int(statement, c));
            e.source = source;
            e.line = row;
            addEntry(t.kind, std::move(e));
        }
        // Stepping that ends in anything but SQLITE_DONE keeps the rows read so far and adds a
        // problem.
        if (step != SQLITE_DONE)
            addProblem(path, 0, std::string("SQLite 数据库已损坏: ") + sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        setKnown(t.kind);
    }
    sources_[static_cast<size_t>(source)].read = true;
    sqlite3_close(db);
#else
    (void)source;
    addProblem(path, 0, "此版本不能读取 SQLite 数据库, 其中的名字未检查");
#endif
}

}  // namespace ms
