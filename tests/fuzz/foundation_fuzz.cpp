// Random bytes into the readers of stored files: command data blocks, command text, settings,
// the history list's count.
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "common/file_text.h"
#include "common/gbk_text.h"
#include "common/profile_file.h"
#include "common/text_codec.h"
#include "documents/history_list.h"
#include "fuzz_target.h"

namespace {

void blocks(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string payload = ms::unpackCompressed(in);
    // Give the inflater a valid header with arbitrary stream bytes too.
    std::string framed = std::string("\x0D\x0F\x3E\x03", 4) + std::string(in.substr(0, 4)) + std::string(in);
    ms::unpackCompressed(framed);
    ms::decryptBlock(in, ms::kDefaultCommandPassword);
    ms::CommandTable table;
    table.loadFromBytes(in, payload);
    table.loadFromBytes(ms::encryptBlock(ms::packCompressed(in), ms::kDefaultCommandPassword), in);
}

// The plain two-pass reading (records, then fields) that the one-pass parser must equal.
std::vector<ms::CommandRecord> referenceParse(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    auto pieces = ms::splitSeparated(text, "!%&");
    std::vector<ms::CommandRecord> records(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto f = ms::splitSeparated(pieces[i], "&!");
        if (f.empty() || f[0].empty()) break;
        records[i].initials = f[0];
        if (f.size() > 1) records[i].keyword = f[1];
        if (f.size() > 2) records[i].chineseName = f[2];
        if (f.size() > 3) records[i].explanation = f[3];
    }
    return records;
}

void commandText(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    auto records = ms::parseCommandText(in);
    auto expected = referenceParse(in);
    if (records.size() != expected.size()) __builtin_trap();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].initials != expected[i].initials || records[i].keyword != expected[i].keyword ||
            records[i].chineseName != expected[i].chineseName ||
            records[i].explanation != expected[i].explanation)
            __builtin_trap();
    ms::parseCommandText(ms::formatCommandText(records));
    ms::splitSeparated(in, "&!");
    ms::toUpperAscii(in);
    ms::trimBlanks(in);
    ms::readIntegerWide(in);
    ms::findText(in, "#IF", 1, true);
}

void settings(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    ms::GbkText value;
    ms::findProfileValue(in, "ml", "m2", value);
    std::string changed = ms::setProfileValue(in, "ml", "m2", "3");
    if (!ms::findProfileValue(changed, "ml", "m2", value) || value != "3") __builtin_trap();
    ms::utf16ToUtf8(in);
}

// Any bytes read as GBK and written back are the same bytes; any file decodes, and a document
// kept in its own encoding writes back what it read, valid or not.
void fileText(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (ms::toGbk(ms::toUtf8(in)) != in) __builtin_trap();
    const ms::FileText read = ms::decodeFileBytes(in);
    const std::string back = ms::encodeFileText(read.text, read.encoding);
    if (back != in) __builtin_trap();
}

// The history list keeps its count in the settings file, where a user may write any number.
void history(const uint8_t* data, size_t size) {
    // One folder for the whole run, removed when the run ends.
    static const struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/mirscript-fuzz-XXXXXX";
            if (::mkdtemp(pattern)) path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    } scratch;
    if (scratch.path.empty()) return;
    const std::string& folder = scratch.path;
    int32_t count = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        count = static_cast<int32_t>((static_cast<uint32_t>(count) << 8) | data[i]);
    if (size > 4 && data[4] % 2) count = INT32_MAX - data[4] % 4;  // the edge is what breaks
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    rest.remove_prefix(std::min<size_t>(size, 5));
    const std::string ini = "[ml]\r\nmlsl=" + std::to_string(count) + "\r\n[lsml]\r\n" + std::string(rest);
    ms::writeFileAtomic(folder + "/jbpz.ini", ini);
    const ms::Settings config(folder + "/jbpz.ini", folder);
    ms::HistoryList list;
    list.loadHistory(config);
    list.addHistory(config, "a.txt");
}

}  // namespace

MS_FUZZ_TARGET(blocks, blocks);
MS_FUZZ_TARGET(command_text, commandText);
MS_FUZZ_TARGET(settings, settings);
MS_FUZZ_TARGET(file_text, fileText);
MS_FUZZ_TARGET(history, history);
