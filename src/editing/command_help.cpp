#include "editing/command_help.h"

#include "commands/command_table.h"

namespace ms {

namespace {
// GBK bytes of the help labels.
constexpr std::string_view kInitialsLabel = "\xca\xd7\xc6\xb4:";            // 首拼:
constexpr std::string_view kNameLabel = "\r\n\xd6\xd0\xce\xc4:";            // \r\n中文:
constexpr std::string_view kExplanationLabel = "\r\n\xbd\xe2\xca\xcd:";     // \r\n解释:
constexpr std::string_view kNoParameters = "\r\n\xce\xde\xb2\xce\xca\xfd";  // \r\n无参数

GbkText helpHead(const CommandRecord& record) {
    GbkText text;
    text.append(kInitialsLabel).append(record.initials).append(kNameLabel).append(record.chineseName);
    return text;
}
}  // namespace

GbkText helpText(const CommandRecord& record) {
    if (record.explanation.empty()) return helpHead(record).append(kNoParameters);
    return helpTextWithExplanation(record);
}

GbkText helpTextWithExplanation(const CommandRecord& record) {
    return helpHead(record).append(kExplanationLabel).append(record.explanation);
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
