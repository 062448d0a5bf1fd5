/*
 * Converts command tables between two forms. One is a tab-separated UTF-8 source table with a
 * header row (readCommandSource, writeCommandSource). The other is the GBK data text, with "&!"
 * between fields and "!%&" after each record (formatCommandSourceText, parseCommandSourceText).
 * escapeSourceField and unescapeSourceField carry control characters through the tab-separated
 * cells. readCommandSource refuses the whole table at the first bad line, giving that line's
 * number.
 */
#include "commands/command_source.h"

#include <map>

#include "commands/command_signature.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"

namespace ms {

namespace {

constexpr std::string_view kRecordSeparator = "!%&";
constexpr std::string_view kFieldSeparator = "&!";

// Hex digits in either case; -1 for anything else.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Steps by character, so a second byte of a two-byte character that falls in a-z is not counted.
bool holdsLowerCase(std::string_view gbk) {
    for (size_t i = 0; i < gbk.size(); i += charLength(gbk, i))
        if (gbk[i] >= 'a' && gbk[i] <= 'z') return true;
    return false;
}

bool holdsControl(std::string_view gbk) {
    for (char c : gbk)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Empty text is not letters, so empty initials are refused by both checks.
bool isLetters(std::string_view text) {
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return !text.empty();
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A field whose bytes would merge with the separators written around it: holding one of them,
// ending in "&" (which with the following "&!" or "!%&" reads as "&!"), or ending in "!%" (which
// with the following "&!" reads as "!%&").
const char* separatorClash(std::string_view gbk) {
    // The order of these checks decides which reason is reported when a field has several clashes.
    if (findText(gbk, kFieldSeparator) > 0) return "holds the field separator \"&!\"";
    if (findText(gbk, kRecordSeparator) > 0) return "holds the record separator \"!%&\"";
    if (endsWith(gbk, "&")) return "ends with \"&\", which would merge with the separator after it";
    if (endsWith(gbk, "!%")) return "ends with \"!%\", which would merge with the separator after it";
    if (gbk.find('\0') != std::string_view::npos) return "holds a NUL character";
    return nullptr;
}

// A result carrying only the line number and its message; rows stays empty.
CommandSourceResult refuse(int line, const std::string& reason) {
    CommandSourceResult r;
    r.errorLine = line;
    r.error = "line " + std::to_string(line) + ": " + reason;
    return r;
}

}  // namespace

// Backslash becomes "\\", CR LF becomes "\n", a lone CR "\r", a tab "\t", and any other control
// byte "\xHH". Bytes from 0x80 up pass unchanged.
std::string escapeSourceField(std::string_view utf8) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            // Only the CR LF pair becomes \n, since unescaping gives CR LF back. A lone LF leaves
            // as \x0A and so returns as LF.
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string unescapeSourceField(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        // A backslash at the very end is kept as is.
        if (c != '\\' || i + 1 >= escaped.size()) {
            out += c;
            continue;
        }
        char next = escaped[i + 1];
        if (next == 'n') {
            out += "\r\n";
            ++i;
        } else if (next == 't') {
            out += '\t';
            ++i;
        } else if (next == 'r') {
            out += '\r';
            ++i;
        } else if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next == 'x' && i + 3 < escaped.size() && hexValue(escaped[i + 2]) >= 0 &&
                   hexValue(escaped[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(escaped[i + 2]) * 16 + hexValue(escaped[i + 3]));
            i += 3;
        } else {
            out += c;  // a backslash before anything else is an ordinary character
        }
    }
    return out;
}

CommandSourceResult readCommandSource(std::string_view table) {
    static const char* kFieldNames[] = {"initials",    "keyword", "chineseName",
                                        "explanation", "kind",    "signature"};
    // A leading UTF-8 byte order mark is dropped before the header is checked.
    if (table.substr(0, 3) == "\xEF\xBB\xBF") table.remove_prefix(3);

    CommandSourceResult result;
    std::map<std::string, int> keywordLines;  // GBK keyword -> line
    std::map<std::string, int> nameLines;     // GBK Chinese name -> line
    bool headerSeen = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < table.size()) {
        size_t lf = table.find('\n', pos);
        std::string_view line =
            table.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? table.size() : lf + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines and lines starting with # are skipped but still counted, so reported line
        // numbers match the file.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;

        std::vector<std::string_view> cells = splitTabs(line);
        if (!headerSeen) {
            // The header names the columns; anything else first means the file is not a source table.
            if (cells.size() < 4 || cells[0] != "initials" || cells[1] != "keyword" ||
                cells[2] != "chineseName" || cells[3] != "explanation")
                return refuse(lineNo, "expected the header line \"initials<TAB>keyword<TAB>chineseName<TAB>"
                                      "explanation[<TAB>kind[<TAB>signature]]\"");
            headerSeen = true;
            continue;
        }
        if (cells.size() < 4)
            return refuse(lineNo, std::string("missing field: ") + kFieldNames[cells.size()]);
        if (cells.size() > 6) return refuse(lineNo, "more than six fields");

        CommandSourceRow row;
        row.line = lineNo;
        std::string gbk[4];
        // Each of the first four cells is unescaped, then converted to GBK. Any character without
        // a GBK form, or any separator clash, refuses the line.
        for (int f = 0; f < 4; ++f) {
            std::string text = unescapeSourceField(cells[static_cast<size_t>(f)]);
            size_t replaced = 0;
            gbk[f] = toGbk(text, &replaced);
            if (replaced > 0)
                return refuse(lineNo, std::string(kFieldNames[f]) + " holds a character with no GBK form");
            if (const char* clash = separatorClash(gbk[f]))
                return refuse(lineNo, std::string(kFieldNames[f]) + " " + clash);
        }
        if (gbk[0].empty()) return refuse(lineNo, "missing field: initials is empty");
        if (!isLetters(gbk[0])) return refuse(lineNo, "initials hold something other than ASCII letters");
        // Keyword and chineseName are the lookup keys: they must be non-empty and hold no blank
        // (ASCII or the two-byte pair), tab, control character or lower-case letter.
        for (int f = 1; f <= 2; ++f) {
            const std::string& text = gbk[f];
            std::string name = kFieldNames[f];
            if (text.empty()) return refuse(lineNo, "missing field: " + name + " is empty");
            if (text.find(' ') != std::string::npos || findText(text, "\xA1\xA1") > 0)
                return refuse(lineNo, name + " holds a space");
            if (text.find('\t') != std::string::npos) return refuse(lineNo, name + " holds a tab");
            if (holdsControl(text)) return refuse(lineNo, name + " holds a control character");
            // Scripts are upper-cased before the lookup, so a lower-case letter could never match.
            if (holdsLowerCase(text)) return refuse(lineNo, name + " holds an ASCII lower-case letter");
        }
        if (cells.size() >= 5) {
            std::string_view kind = cells[4];
            // An empty kind cell is allowed and stored empty.
            if (!(kind.empty() || kind == "condition" || kind == "action" || kind == "both"))
                return refuse(lineNo, "kind must be condition, action or both");
            row.kind = std::string(kind);
        }
        if (cells.size() == 6) {
            size_t replaced = 0;
            std::string signature = toGbk(unescapeSourceField(cells[5]), &replaced);
            if (replaced > 0) return refuse(lineNo, "signature holds a character with no GBK form");
            if (const char* clash = separatorClash(signature))
                return refuse(lineNo, std::string("signature ") + clash);
            std::string why;
            CommandSignature parsed = parseSignature(signature, &why);
            // The reason, not known, decides here: an empty signature is unknown without a reason
            // and is accepted.
            if (!why.empty()) return refuse(lineNo, "signature: " + why);
            // Stored in its normal form, so a rebuilt data file does not depend on the spacing.
            row.record.signature = formatSignature(parsed);
        }

        // Returns 0 for an unseen key. Lines count from 1, so 0 reads as false in the ifs below.
        auto firstLine = [](const std::map<std::string, int>& seen, const std::string& key) {
            auto it = seen.find(key);
            return it == seen.end() ? 0 : it->second;
        };
        if (int first = firstLine(keywordLines, gbk[1]))
            return refuse(lineNo, "duplicate keyword " + std::string(cells[1]) + " (first on line " +
                                      std::to_string(first) + ")");
        if (int first = firstLine(nameLines, gbk[2]))
            return refuse(lineNo, "duplicate chineseName " + std::string(cells[2]) + " (first on line " +
                                      std::to_string(first) + ")");
        // A name equal to another command's keyword would turn that command into this one on the
        // way back from Chinese to English.
        if (int other = firstLine(nameLines, gbk[1]))
            return refuse(lineNo, "keyword " + std::string(cells[1]) + " is the chineseName of line " +
                                      std::to_string(other));
        if (int other = firstLine(keywordLines, gbk[2]))
            return refuse(lineNo, "chineseName " + std::string(cells[2]) + " is the keyword of line " +
                                      std::to_string(other));
        // Recorded only once every check has passed, so a refused line leaves the maps unchanged.
        keywordLines[gbk[1]] = lineNo;
        nameLines[gbk[2]] = lineNo;

        row.record.initials = gbk[0];
        row.record.keyword = gbk[1];
        row.record.chineseName = gbk[2];
        row.record.explanation = gbk[3];
        row.record.kind = row.kind;
        result.rows.push_back(std::move(row));
    }
    // lineNo + 1 points just past the last line read.
    if (!headerSeen) return refuse(lineNo + 1, "expected the header line, found an empty table");
    if (result.rows.empty()) return refuse(lineNo + 1, "no command rows after the header line");
    result.ok = true;
    return result;
}

// Builds the data text: for each record, initials, keyword, chineseName and explanation joined by
// "&!", then kind and signature, then "!%&".
std::string formatCommandSourceText(const std::vector<CommandSourceRow>& rows) {
    std::string out;
    for (const CommandSourceRow& row : rows) {
        const CommandRecord& r = row.record;
        out.append(r.initials).append(kFieldSeparator).append(r.keyword).append(kFieldSeparator);
        out.append(r.chineseName).append(kFieldSeparator).append(r.explanation);
        // Kind is written, even empty, whenever there is a signature, so the signature stays the
        // sixth field: "a&!b&!c&!d&!&!sig!%&".
        if (!row.kind.empty() || !r.signature.empty()) out.append(kFieldSeparator).append(row.kind);
        if (!r.signature.empty()) out.append(kFieldSeparator).append(r.signature);
        out.append(kRecordSeparator);
    }
    return out;
}

std::vector<CommandSourceRow> parseCommandSourceText(std::string_view text, int* unreadable) {
    size_t nul = text.find('\0');
    // Everything from the first NUL byte on is ignored.
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<GbkText> records = splitSeparated(text, kRecordSeparator);
    std::vector<CommandSourceRow> rows;
    if (unreadable) *unreadable = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<GbkText> fields = splitSeparated(records[i], kFieldSeparator);
        if (fields.empty() || fields[0].empty()) {
            // Reading stops at a record whose first field is empty. With 10 records and the 8th
            // empty, *unreadable is 3, counting that record.
            if (unreadable) *unreadable = static_cast<int>(records.size() - i);
            break;
        }
        CommandSourceRow row;
        row.record.initials = fields[0];
        if (fields.size() > 1) row.record.keyword = fields[1];
        if (fields.size() > 2) row.record.chineseName = fields[2];
        if (fields.size() > 3) row.record.explanation = fields[3];
        // The kind is copied to both the row and its record.
        if (fields.size() > 4) row.kind = row.record.kind = fields[4];
        if (fields.size() > 5) row.record.signature = fields[5];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes the header and then one line per row: six tab-separated fields, each converted to UTF-8
// and escaped. *lossy counts fields that do not convert back to the same GBK bytes.
std::string writeCommandSource(const std::vector<CommandSourceRow>& rows, int* lossy) {
    std::string out(kCommandSourceHeader);
    out += '\n';
    if (lossy) *lossy = 0;
    for (const CommandSourceRow& row : rows) {
        const CommandRecord& r = row.record;
        const GbkText* fields[] = {&r.initials,    &r.keyword, &r.chineseName,
                                   &r.explanation, &row.kind,  &r.signature};
        for (int f = 0; f < 6; ++f) {
            std::string utf8 = toUtf8(*fields[f]);
            if (lossy && toGbk(utf8) != *fields[f]) ++*lossy;
            if (f > 0) out += '\t';
            out += escapeSourceField(utf8);
        }
        out += '\n';
    }
    return out;
}

}  // namespace ms
