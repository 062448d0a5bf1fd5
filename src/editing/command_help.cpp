#include "editing/command_help.h"

#include "commands/command_signature.h"
#include "commands/command_table.h"

namespace ms {

namespace {
// GBK bytes of the help labels.
constexpr std::string_view kInitialsLabel = "\xca\xd7\xc6\xb4:";                     // 首拼:
constexpr std::string_view kNameLabel = "\r\n\xd6\xd0\xce\xc4:";                     // \r\n中文:
constexpr std::string_view kExplanationLabel = "\r\n\xbd\xe2\xca\xcd:";              // \r\n解释:
constexpr std::string_view kNoParameters = "\r\n\xce\xde\xb2\xce\xca\xfd";           // \r\n无参数
constexpr std::string_view kUsageLabel = "\r\n\xd3\xc3\xb7\xa8:";                    // \r\n用法:
constexpr std::string_view kCurrentLabel = "\r\n\xb5\xb1\xc7\xb0\xb2\xce\xca\xfd:";  // \r\n当前参数:
constexpr std::string_view kOrdinal = "\xb5\xda";                                    // 第
constexpr std::string_view kCounter = "\xb8\xf6";                                    // 个
constexpr std::string_view kMarkOpen = "\xa1\xbe";                                   // 【
constexpr std::string_view kMarkClose = "\xa1\xbf";                                  // 】
// 多余的参数(本命令最多 ... 个)
constexpr std::string_view kSurplus =
    "\xb6\xe0\xd3\xe0\xb5\xc4\xb2\xce\xca\xfd(\xb1\xbe\xc3\xfc\xc1\xee\xd7\xee\xb6\xe0";
constexpr std::string_view kOptional = "\xa3\xac\xbf\xc9\xca\xa1\xc2\xd4";  // ，可省略
constexpr std::string_view kRepeats = "\xa3\xac\xbf\xc9\xd6\xd8\xb8\xb4";   // ，可重复

GbkText parameterText(const CommandParameter& p) {
    GbkText text = p.name;
    text.append("(").append(parameterTypeLabel(p.type)).append(")");
    return text;
}

// The help with the usage line (current parameter marked) and, when current >= -1 is asked for
// by a caret, the line naming that parameter.
GbkText composeHelp(const CommandRecord& record, bool alwaysExplanation, int current, int argument) {
    GbkText text;
    text.append(kInitialsLabel).append(record.initials).append(kNameLabel).append(record.chineseName);
    const CommandSignature sig = commandSignature(record);
    if (sig.known) {
        text.append(kUsageLabel).append(usageText(record, current));
        if (argument >= 0) {
            text.append(kCurrentLabel);
            if (current >= 0) {
                const CommandParameter& p = sig.parameters[static_cast<size_t>(current)];
                text.append(kOrdinal).append(std::to_string(argument + 1)).append(kCounter).append(" ");
                text.append(parameterText(p));
                if (p.optional) text.append(kOptional);
                if (p.repeats) text.append(kRepeats);
            } else {
                text.append(kSurplus).append(std::to_string(sig.maxCount)).append(kCounter).append(")");
            }
        }
    }
    if (record.explanation.empty() && !alwaysExplanation) return text.append(kNoParameters);
    return text.append(kExplanationLabel).append(record.explanation);
}

}  // namespace

GbkText helpText(const CommandRecord& record) { return composeHelp(record, false, -1, -1); }

GbkText helpTextWithExplanation(const CommandRecord& record) { return composeHelp(record, true, -1, -1); }

GbkText helpTextAtCaret(const CommandRecord& record, std::string_view line, size_t caret) {
    const CommandSignature sig = commandSignature(record);
    const int argument = sig.known ? argumentAtCaret(line, caret) : -1;
    return composeHelp(record, false, parameterOfArgument(sig, argument), argument);
}

GbkText usageText(const CommandRecord& record, int current) {
    const CommandSignature sig = commandSignature(record);
    if (!sig.known) return {};
    GbkText text = record.keyword;
    for (size_t i = 0; i < sig.parameters.size(); ++i) {
        const CommandParameter& p = sig.parameters[i];
        GbkText one = parameterText(p);
        if (p.repeats) one.append("...");
        if (p.optional) one = "[" + one + "]";
        if (static_cast<int>(i) == current) one = std::string(kMarkOpen) + one + std::string(kMarkClose);
        text.append(" ").append(one);
    }
    return text;
}

int commandOfLine(const CommandTable& table, std::string_view lineText) {
    // Strip the line end actually present, so a line ending in a bare LF (or the last line,
    // which has none) keeps every character of its command.
    while (!lineText.empty() && (lineText.back() == '\n' || lineText.back() == '\r'))
        lineText.remove_suffix(1);
    GbkText text = trimLeftBlanks(lineText);
    if (text.size() >= 2 && text[0] == 'H' && text[1] == '.') text.erase(0, 2);
    if (text.empty()) return 0;
    // A space byte is never part of a two-byte GBK character, so a byte search is safe here.
    const std::string_view word = std::string_view(text).substr(0, text.find(' '));
    if (word.empty()) return 0;  // records left empty by a short data file name no command
    const std::vector<CommandRecord>& records = table.records();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].keyword == word || records[i].chineseName == word) return static_cast<int>(i + 1);
    }
    return 0;
}

int commandOfTreeItem(const CommandTable& table, std::string_view name) {
    if (name.empty()) return 0;
    const std::vector<CommandRecord>& records = table.records();
    for (size_t i = records.size(); i > 0; --i) {
        if (records[i - 1].chineseName == name) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace ms
