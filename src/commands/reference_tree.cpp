/*
 * Turns the tab-separated reference tables into tree entries for one engine. readReferenceTable
 * walks the text line by line, skips blank and "#" lines, and requires the header before any row.
 * It keeps only the rows whose engines field names the chosen engine, and any malformed line ends
 * the read with an empty list and that line's number in *error. loadReferenceTrees reads one table
 * per reference tree from the "reference" subfolder, and leaves a tree empty when its file is
 * empty or cannot be read.
 */
#include "commands/reference_tree.h"

#include "commands/command_source.h"
#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/path_resolve.h"

namespace ms {

namespace {

// Engine numbers other than 2 and 3 give an empty name, which matches no listed engine.
std::string_view engineName(int engine) {
    if (engine == 2) return "blue";
    if (engine == 3) return "sky";
    return {};
}

bool namesEngine(std::string_view list, int engine) {
    if (list.empty()) return true;
    const std::string_view wanted = engineName(engine);
    // Letting start reach size makes a trailing comma yield one last empty piece, and after the
    // final piece start becomes size + 1, which ends the loop. Example: "blue, sky" with engine 3
    // gives the pieces "blue" and " sky"; the second is trimmed to "sky" and matches.
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view one = list.substr(start, comma - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!wanted.empty() && one == wanted) return true;
        start = comma + 1;
    }
    return false;
}

std::vector<ReferenceEntry> refuse(std::string* error, int line, const std::string& reason) {
    if (error) *error = "line " + std::to_string(line) + ": " + reason;
    return {};
}

}  // namespace

std::vector<ReferenceEntry> readReferenceTable(std::string_view table, int engine, std::string* error) {
    if (error) error->clear();
    // A UTF-8 byte order mark in front of the header is dropped so the header still compares
    // equal.
    if (table.substr(0, 3) == "\xEF\xBB\xBF") table.remove_prefix(3);
    std::vector<ReferenceEntry> entries;
    bool headerSeen = false;
    int lineNo = 0;
    for (size_t pos = 0; pos < table.size();) {
        size_t lf = table.find('\n', pos);
        std::string_view line =
            table.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? table.size() : lf + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines that are empty or hold only spaces and tabs, and lines starting with "#", are
        // skipped both before and after the header.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
        if (!headerSeen) {
            if (line != kReferenceHeader)
                return refuse(error, lineNo,
                              "expected the header line \"name<TAB>insert<TAB>explanation<TAB>engines\"");
            headerSeen = true;
            continue;
        }
        std::vector<std::string_view> cells = splitTabs(line);
        if (cells.size() != 4) return refuse(error, lineNo, "a row needs exactly four fields");
        if (cells[0].empty()) return refuse(error, lineNo, "name is empty");
        if (!namesEngine(cells[3], engine)) continue;
        entries.push_back(
            {unescapeSourceField(cells[0]), unescapeSourceField(cells[1]), unescapeSourceField(cells[2])});
    }
    // A table holding only comments and blanks is refused as well; the line reported is one past
    // the last line read.
    if (!headerSeen) return refuse(error, lineNo + 1, "expected the header line, found an empty table");
    return entries;
}

ReferenceTrees loadReferenceTrees(std::string_view folder, int engine) {
    ReferenceTrees trees;
    const std::string dir = joinPath(folder, "reference");
    for (int i = 0; i < kReferenceTreeCount; ++i) {
        std::string text = readFileOrEmpty(joinPath(dir, kReferenceFiles[static_cast<size_t>(i)]));
        // A table that fails to parse gives an empty list, so its tree is left empty rather than
        // partly filled.
        if (!text.empty()) trees[static_cast<size_t>(i)] = readReferenceTable(text, engine);
    }
    return trees;
}

}  // namespace ms
