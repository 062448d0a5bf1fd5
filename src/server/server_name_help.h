#pragma once
// Writing help with the server's own names: which parameter the caret is in, the names of its
// kind found by what is typed (pinyin initials, see editing/name_initials.h) and ranked by how
// often they were chosen, a short description of a name, and where a map is defined.
// Use counts live in a file of our own (kNameUseFileName, beside jbpz.ini): the command data's
// usage files hold one count per command record and have no room for names.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/server_checks.h"
#include "server/server_data.h"

namespace ms {

inline constexpr const char* kNameUseFileName = "server-names.txt";

// How often each name was chosen, by kind. The file holds one "kind<TAB>count<TAB>name" line
// each (GBK names); lines it cannot read are skipped.
class NameUseCounts {
public:
    // A missing file is no uses; false only when a file is there and cannot be read.
    bool load(const std::string& pathUtf8);
    bool save(const std::string& pathUtf8) const;
    int count(ServerKind kind, std::string_view gbk) const;
    void add(ServerKind kind, std::string_view gbk);

private:
    std::unordered_map<std::string, int> counts_[kServerKindCount];  // by nameKey
};

// The argument of a name type the caret stands in or just after: its kind and the bytes it
// spans in the line. None outside command lines' name parameters.
struct NameArgument {
    ServerKind kind;
    size_t begin = 0, end = 0;  // bytes of the line
};
std::optional<NameArgument> nameArgumentAt(std::string_view lineGbk, size_t caretByte,
                                           const NameParameters& parameters);

// The entries of a kind whose names match typed, most used first, then in the data's order;
// at most limit.
std::vector<const ServerEntry*> matchServerNames(const ServerData& data, ServerKind kind,
                                                 std::string_view typedGbk, const NameUseCounts& uses,
                                                 size_t limit);

// What the server knows of a name (UTF-8, Chinese, one line a fact): an item's or magic's
// stats, a monster's level, a map's title and its connections; empty when it has no such name.
std::string describeServerName(const ServerData& data, ServerKind kind, std::string_view gbk);

// Where the server defines a map: its file and 0-based line. None for a map it does not know or
// one read from no file.
struct DataPlace {
    std::string path;  // UTF-8
    int line = 0;
};
std::optional<DataPlace> mapDefinition(const ServerData& data, std::string_view gbk);

}  // namespace ms
