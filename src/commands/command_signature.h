#pragma once
// CommandSignature: the parameters a command takes, read from its signature text. Parsing never
// throws; a text that does not follow the form gives an unknown signature (known == false) and a
// reason, so a data file with odd or missing signatures still loads and simply shows none.
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"

namespace ms {

struct CommandRecord;

enum class ParameterType { Number, Text, Map, Label, Item, Variable, Operator, File };

struct CommandParameter {
    GbkText name;  // a short Chinese name, GBK
    ParameterType type = ParameterType::Text;
    bool optional = false;
    bool repeats = false;  // the last parameter may be given any number of times
};

inline constexpr int kUnboundedCount = -1;

struct CommandSignature {
    bool known = false;  // false: the record carries no (readable) signature
    std::vector<CommandParameter> parameters;
    int minCount = 0;
    int maxCount = 0;  // kUnboundedCount when the last parameter repeats
};

// The signature text, as the sixth field of a data record and the "signature" column of a source
// table holds it: "-" for a command without parameters, otherwise the parameters separated by
// spaces, each "name:type" with type one of number, text, map, label, item, variable, operator,
// file; an optional parameter is wrapped in [ ] and only optional ones may follow it; "..." after
// the last parameter lets it repeat. Example: "物品名:item 数量:number [范围:number]".
// An empty text is an unknown signature without error; *error gets the reason for a bad one.
CommandSignature parseSignature(std::string_view gbk, std::string* error = nullptr);
// The text parseSignature reads back to the same signature; "" for an unknown one.
GbkText formatSignature(const CommandSignature& signature);

// The signature of a record (its sixth data field); unknown when it has none or a bad one.
CommandSignature commandSignature(const CommandRecord& record);

std::string_view parameterTypeName(ParameterType type);  // "number", "text", ...
GbkText parameterTypeLabel(ParameterType type);          // a Chinese label in GBK: 数字, 文字, ...

// The parameter an argument (0-based, in line order) fills: its index into parameters, the last
// one for every argument past it when it repeats, -1 when the command takes no such argument.
int parameterOfArgument(const CommandSignature& signature, int argument);

// Where the caret stands in a command line (GBK, no line end): -1 while on or before the command
// word, else the 0-based number of the argument it is in or about to start. Arguments are
// separated by spaces and tabs; a leading "H." or "M." prefix belongs to the command word.
int argumentAtCaret(std::string_view line, size_t caret);

}  // namespace ms
