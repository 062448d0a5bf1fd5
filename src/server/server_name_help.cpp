/*
 * Serves editing help that draws on the server's own names. NameUseCounts loads, counts and saves
 * how often each name was picked, per kind, in a tab-separated file. nameArgumentAt finds which
 * name parameter of a command line the caret stands in. matchServerNames filters a kind's entries
 * by what was typed and ranks them by those counts. describeServerName and mapDefinition report
 * what ServerData holds on one name, and only read it; the counts must be loaded before ranking
 * and saved after add to persist.
 */
#include "server/server_name_help.h"

#include <algorithm>
#include <charconv>

#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"
#include "editing/name_initials.h"
#include "script/line_classifier.h"

namespace ms {

namespace {

// Only space and tab separate words; every other byte, GBK trail bytes included, belongs to a
// word.
bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// Byte length of the character at i: a lead byte 0x81–0xFE with a byte after it starts a two-byte
// GBK character, anything else is one byte, so a lead byte at the very end never steps past the
// string.
size_t oneChar(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    return c >= 0x81 && c <= 0xFE && i + 1 < s.size() ? 2 : 1;
}

}  // namespace

bool NameUseCounts::load(const std::string& pathUtf8) {
    // Every kind is cleared first, so a failed or partial load never mixes with earlier counts.
    for (auto& c : counts_) c.clear();
    if (!fileExists(pathUtf8)) return true;
    std::string bytes;
    if (!readFileBytes(pathUtf8, bytes, nullptr, kMaxServerDataFileBytes)) return false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        // On a last line without a newline pos becomes size()+1, which still ends the loop.
        pos = end + 1;
        // save ends lines with CRLF; the CR is dropped so it does not become part of the name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Two tabs are needed: kind, count, and everything after the second tab is the name.
        const size_t t1 = line.find('\t'), t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        int kind = -1, count = 0;
        const std::string_view k = line.substr(0, t1), c = line.substr(t1 + 1, t2 - t1 - 1);
        for (int i = 0; i < kServerKindCount; ++i)
            if (serverKindName(static_cast<ServerKind>(i)) == k) kind = i;
        // Unknown kinds and counts that are zero, negative or do not parse skip the line.
        if (kind < 0 || std::from_chars(c.data(), c.data() + c.size(), count).ec != std::errc() || count <= 0)
            continue;
        const std::string_view name = line.substr(t2 + 1);
        // A later line with the same kind and name replaces the earlier count.
        if (!name.empty()) counts_[kind][std::string(name)] = count;
    }
    return true;
}

bool NameUseCounts::save(const std::string& pathUtf8) const {
    std::string out;
    for (int k = 0; k < kServerKindCount; ++k) {
        // Sorted by name (then count) so the file's order does not depend on the hash map's order.
        std::vector<std::pair<std::string, int>> sorted(counts_[k].begin(), counts_[k].end());
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [name, count] : sorted)
            out += std::string(serverKindName(static_cast<ServerKind>(k))) + "\t" + std::to_string(count) +
                   "\t" + name + "\r\n";
    }
    return writeFileAtomic(pathUtf8, out);
}

int NameUseCounts::count(ServerKind kind, std::string_view gbk) const {
    const auto& m = counts_[static_cast<int>(kind)];
    // Kept under the spelling chosen; the engine's comparison decides which names are one.
    const auto it = m.find(std::string(gbk));
    return it == m.end() ? 0 : it->second;
}

void NameUseCounts::add(ServerKind kind, std::string_view gbk) {
    // A tab or line break would break the one-line-per-name format, so such names and empty ones
    // are not counted.
    if (gbk.empty() || gbk.find_first_of("\t\r\n") != std::string_view::npos) return;
    int& c = counts_[static_cast<int>(kind)][std::string(gbk)];
    // Capped at a billion so the int never overflows.
    if (c < 1'000'000'000) ++c;
}

std::optional<NameArgument> nameArgumentAt(std::string_view line, size_t caret,
                                           const NameParameters& parameters) {
    if (caret > line.size()) return std::nullopt;
    const ClassifiedLine c = classifyLine(line);
    // Only lines classifyLine puts in LineClass::Other are searched; c.begin and c.end bound their
    // text.
    if (c.kind != LineClass::Other) return std::nullopt;
    size_t end = c.end;
    bool note = false;
    // Steps whole characters, the same way the word split below does.
    for (size_t i = c.begin; i < end; i += oneChar(line, i))
        if (line[i] == ';') {
            end = i;  // a note, which the engine cuts off
            note = true;
            break;
        }
    // A caret before the text or inside the note is in no argument; a caret exactly on the ';'
    // still is.
    if (caret < c.begin || (note && caret > end)) return std::nullopt;
    std::vector<std::pair<size_t, size_t>> words;
    // Splits [begin, end) into blank-separated byte ranges; the min keeps a two-byte step at the
    // end from passing end.
    for (size_t i = c.begin; i < end;) {
        while (i < end && isBlankByte(line[i])) ++i;
        const size_t start = i;
        while (i < end && !isBlankByte(line[i])) i += oneChar(line, i);
        if (i > start) words.push_back({start, std::min(i, end)});
    }
    if (words.empty()) return std::nullopt;
    int argument = -1;
    size_t begin = caret, stop = caret;
    // A caret touching a word, including just after its last byte, belongs to it; word 0 is the
    // command, word 1 argument 0. In "give sword 1" with the caret at 8 the result is argument 0
    // spanning bytes 5 to 10.
    for (size_t w = 0; w < words.size() && argument < 0; ++w)
        if (caret >= words[w].first && caret <= words[w].second) {
            if (w == 0) return std::nullopt;  // the command word itself
            argument = static_cast<int>(w) - 1;
            begin = words[w].first;
            stop = words[w].second;
        }
    if (argument < 0) {
        // Only past the last word (after a blank) does the caret start an argument of its own.
        if (caret <= words.back().second) return std::nullopt;
        // For "give " with the caret at 5 this gives argument 0 with begin and end both 5, an
        // empty span at the caret.
        argument = static_cast<int>(words.size()) - 1;
    }
    // An "H."/"h." prefix and then a leading '!' are stripped, so those forms look up the same
    // parameters.
    std::string_view keyword = line.substr(words[0].first, words[0].second - words[0].first);
    if (keyword.size() > 2 && (keyword.substr(0, 2) == "H." || keyword.substr(0, 2) == "h."))
        keyword.remove_prefix(2);
    if (!keyword.empty() && keyword.front() == '!') keyword.remove_prefix(1);
    ServerKind kind;
    // NameParameters decides whether this argument of this command takes a name, and of which
    // kind.
    if (!parameters.kindOf(keyword, argument, kind)) return std::nullopt;
    return NameArgument{kind, begin, stop};
}

std::vector<const ServerEntry*> matchServerNames(const ServerData& data, ServerKind kind,
                                                 std::string_view typed, const NameUseCounts& uses,
                                                 size_t limit) {
    std::vector<std::pair<int, const ServerEntry*>> found;
    for (const ServerEntry& e : data.entries(kind))
        if (matchesNameInitials(e.name, typed)) found.push_back({uses.count(kind, e.name), &e});
    // Sorts on count alone, descending; stable_sort keeps equal counts in the data's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const ServerEntry*> out;
    for (size_t i = 0; i < found.size() && i < limit; ++i) out.push_back(found[i].second);
    return out;
}

std::string describeServerName(const ServerData& data, ServerKind kind, std::string_view gbk) {
    const ServerEntry* e = data.find(kind, gbk);
    if (!e) return {};
    // A Chinese label for the kind, picked by the kind's numeric value.
    static const char* const what[] = {"物品", "怪物", "地图", "技能"};
    std::string out = std::string(what[static_cast<int>(kind)]) + " " + toUtf8(e->name);
    if (!e->title.empty()) out += " " + toUtf8(e->title);
    for (const auto& [field, value] : e->stats) out += "\n" + field + ": " + std::to_string(value);
    if (kind == ServerKind::Map) {
        // One line per map reached or reached from: a town has dozens of gates to the same map.
        struct Other {
            // True for a link leaving this map, false for one arriving.
            bool out;
            GbkText map;
            // Links grouped into this row; first is the first one met, whose coordinates show when
            // there is only one.
            int count = 0;
            const MapLink* first = nullptr;
        };
        std::vector<Other> others;
        // Maps are compared by nameKey, so spellings nameKey treats as one are the same map.
        const std::string key = nameKey(e->name);
        for (const MapLink& l : data.links()) {
            // Each link is tried both ways; a link from the map to itself yields one row of each
            // direction.
            for (const bool out : {true, false}) {
                if (nameKey(out ? l.from : l.to) != key) continue;
                const GbkText& map = out ? l.to : l.from;
                auto it = std::find_if(others.begin(), others.end(), [&](const Other& o) {
                    return o.out == out && nameKey(o.map) == nameKey(map);
                });
                if (it == others.end()) it = others.insert(others.end(), Other{out, map, 0, &l});
                ++it->count;
            }
        }
        // Rows keep the order first met in links(); past eight, the rest are only counted in one
        // line.
        constexpr size_t kShown = 8;
        for (size_t i = 0; i < others.size() && i < kShown; ++i) {
            const Other& o = others[i];
            out += std::string("\n") + (o.out ? "通往 " : "来自 ") + toUtf8(o.map);
            if (const ServerEntry* m = data.find(ServerKind::Map, o.map); m && !m->title.empty())
                out += " " + toUtf8(m->title);
            if (o.count > 1) out += " (" + std::to_string(o.count) + " 处)";
            else
                out += " (" + std::to_string(o.first->x) + "," + std::to_string(o.first->y) + " → " +
                       std::to_string(o.first->toX) + "," + std::to_string(o.first->toY) + ")";
        }
        if (others.size() > kShown) out += "\n另有 " + std::to_string(others.size() - kShown) + " 张地图相连";
        if (others.empty()) out += "\n没有连接";
    }
    // The source index is checked before use; maps and .txt sources get one unit label, other
    // sources the other.
    if (e->source >= 0 && e->source < static_cast<int>(data.sources().size()))
        out +=
            "\n" + data.sources()[static_cast<size_t>(e->source)].what + " 第 " + std::to_string(e->line) +
            (kind == ServerKind::Map || data.sources()[static_cast<size_t>(e->source)].what.ends_with(".txt")
                 ? " 行"
                 : " 条");
    return out;
}

std::optional<DataPlace> mapDefinition(const ServerData& data, std::string_view gbk) {
    const ServerEntry* map = data.find(ServerKind::Map, gbk);
    if (!map || map->source < 0 || map->source >= static_cast<int>(data.sources().size()))
        return std::nullopt;
    // The entry's line is 1-based; one is taken off for the 0-based line, clamped at 0.
    return DataPlace{data.sources()[static_cast<size_t>(map->source)].path, std::max(map->line - 1, 0)};
}

}  // namespace ms
