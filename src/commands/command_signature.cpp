/*
 * Reads and writes command signature texts and maps between arguments, parameters and caret
 * positions. parseSignature trims the text, splits it on spaces and tabs, checks each token's
 * brackets, "..." and name:type form, then sets minCount and maxCount. formatSignature writes the
 * normal form back. Every refusal goes through unknown, which yields a default signature with
 * known false. kTypes holds the type names and their GBK labels.
 */
#include "commands/command_signature.h"

#include "commands/command_table.h"

namespace ms {

namespace {

// One row per ParameterType: name is the word used in signature text; label is shown to the user.
struct TypeName {
    ParameterType type;
    std::string_view name;
    std::string_view label;  // GBK
};
constexpr TypeName kTypes[] = {
    {ParameterType::Number, "number", "\xca\xfd\xd7\xd6"},      // 数字
    {ParameterType::Text, "text", "\xce\xc4\xd7\xd6"},          // 文字
    {ParameterType::Map, "map", "\xb5\xd8\xcd\xbc"},            // 地图
    {ParameterType::Label, "label", "\xb6\xce\xc2\xe4"},        // 段落
    {ParameterType::Item, "item", "\xce\xef\xc6\xb7"},          // 物品
    {ParameterType::Variable, "variable", "\xb1\xe4\xc1\xbf"},  // 变量
    {ParameterType::Operator, "operator", "\xb7\xfb\xba\xc5"},  // 符号
    {ParameterType::File, "file", "\xce\xc4\xbc\xfe"},          // 文件
};

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Stores the reason when asked for it and returns a default signature: known false, no parameters,
// both counts 0.
CommandSignature unknown(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return {};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// A type missing from kTypes reads as "text".
std::string_view parameterTypeName(ParameterType type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t.name;
    return "text";
}

GbkText parameterTypeLabel(ParameterType type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return GbkText(t.label);
    return {};
}

CommandSignature parseSignature(std::string_view text, std::string* error) {
    if (error) error->clear();
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // An empty or blank text is unknown without error; error was cleared above.
    if (text.empty()) return {};
    CommandSignature sig;
    sig.known = true;
    // "-" is a known signature with no parameters: minCount and maxCount stay 0.
    if (text == "-") return sig;

    // A space byte never occurs inside a two-byte GBK character, so splitting on it is safe.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !isBlank(text[end])) ++end;
        std::string_view token = text.substr(pos, end - pos);
        pos = end;
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        if (token.empty()) continue;

        CommandParameter p;
        // Any token after a repeating parameter refuses the whole signature.
        if (!sig.parameters.empty() && sig.parameters.back().repeats)
            return unknown(error, "only the last parameter may repeat");
        if (token.front() == '[') {
            if (token.size() < 2 || token.back() != ']')
                return unknown(error, "an optional parameter must be wrapped in [ ]");
            token = token.substr(1, token.size() - 2);
            p.optional = true;
        } else if (!sig.parameters.empty() && sig.parameters.back().optional) {
            return unknown(error, "a required parameter follows an optional one");
        }
        // "..." is stripped after the brackets, so "[n:number...]" is optional and repeating.
        if (endsWith(token, "...")) {
            token.remove_suffix(3);
            p.repeats = true;
        }
        // The last colon splits name from type. Since the name may not hold ":", only one colon
        // passes. ":number" fails here for its empty name.
        size_t colon = token.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            return unknown(error, "a parameter must read name:type");
        std::string_view name = token.substr(0, colon), type = token.substr(colon + 1);
        // Steps a whole character at a time, so the second byte of a two-byte character is not
        // taken for [, ] or :.
        for (size_t k = 0; k < name.size(); k += charLength(name, k))
            if (name[k] == '[' || name[k] == ']' || name[k] == ':')
                return unknown(error, "a parameter name holds [, ] or :");
        bool typeKnown = false;
        // The type must equal a kTypes name exactly, case included.
        for (const TypeName& t : kTypes)
            if (t.name == type) {
                p.type = t.type;
                typeKnown = true;
            }
        if (!typeKnown) return unknown(error, "unknown parameter type \"" + std::string(type) + "\"");
        p.name = GbkText(name);
        sig.parameters.push_back(std::move(p));
    }
    for (const CommandParameter& p : sig.parameters)
        if (!p.optional) ++sig.minCount;
    // At least one parameter exists here, since a non-blank text yields a token that is either
    // added or refused. "a:text [b:number]" gives min 1 and max 2; "a:text b:number..." gives min
    // 2 and max kUnboundedCount.
    sig.maxCount = sig.parameters.back().repeats ? kUnboundedCount : static_cast<int>(sig.parameters.size());
    return sig;
}

GbkText formatSignature(const CommandSignature& sig) {
    if (!sig.known) return {};
    // A known signature without parameters writes "-", which parseSignature reads back to the
    // same.
    if (sig.parameters.empty()) return "-";
    GbkText out;
    for (const CommandParameter& p : sig.parameters) {
        if (!out.empty()) out += ' ';
        if (p.optional) out += '[';
        out.append(p.name).append(":").append(parameterTypeName(p.type));
        if (p.repeats) out += "...";
        if (p.optional) out += ']';
    }
    return out;
}

CommandSignature commandSignature(const CommandRecord& record) { return parseSignature(record.signature); }

// With two parameters, argument 5 gives 1 when the last repeats, else -1.
int parameterOfArgument(const CommandSignature& sig, int argument) {
    if (argument < 0 || sig.parameters.empty()) return -1;
    const int count = static_cast<int>(sig.parameters.size());
    if (argument < count) return argument;
    return sig.parameters.back().repeats ? count - 1 : -1;
}

int argumentAtCaret(std::string_view line, size_t caret) {
    if (caret > line.size()) caret = line.size();
    size_t i = 0;
    // Leading full-width spaces are blanks too, as for finding the command word.
    while (i < caret && (isBlank(line[i]) || (line.substr(i, 2) == "\xA1\xA1" && i + 2 <= caret)))
        i += isBlank(line[i]) ? 1 : 2;
    int argument = -1;
    bool inWord = false;
    // Counts the words that start before the caret, numbering the command word 0.
    for (; i < caret; ++i) {
        if (isBlank(line[i])) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++argument;
        }
    }
    // Between words the caret starts the next argument; inside one it belongs to it.
    if (!inWord) ++argument;
    // For "GIVE A B" with the caret at 8, three words give 2, so the result is 1. At 4 the caret
    // is still in GIVE: -1. At 5 it is about to start the first argument: 0.
    return argument - 1;
}

}  // namespace ms
