/*
 * Maps each SettingKey onto ProfileFile calls. Every accessor reads or writes the file anew. The
 * text forms convert between GBK and UTF-8, and the folder settings fall back to the run folder.
 */
#include "common/settings.h"

#include "common/file_io.h"
#include "common/path_resolve.h"
#include "common/text_codec.h"

namespace ms {

Settings Settings::inFolder(std::string folder) {
    std::string ini = joinPath(folder, "jbpz.ini");
    // Dropped only after the ini path is joined. The size check keeps a bare "/" whole:
    // "C:/tools/" becomes "C:/tools", while "/" stays "/".
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return Settings(std::move(ini), std::move(folder));
}

GbkText Settings::value(const SettingKey& key) const {
    return file_.readValue(key.section, key.name, key.fallback);
}

GbkText Settings::stored(const SettingKey& key) const { return file_.readValue(key.section, key.name); }

std::string Settings::text(const SettingKey& key) const { return toUtf8(value(key)); }

int Settings::number(const SettingKey& key) const { return readInteger(value(key)); }

bool Settings::setValue(const SettingKey& key, std::string_view gbk) const {
    return file_.writeValue(key.section, key.name, gbk);
}

bool Settings::setText(const SettingKey& key, std::string_view utf8) const {
    return file_.writeText(key.section, key.name, utf8);
}

bool Settings::setNumber(const SettingKey& key, int n) const { return setValue(key, std::to_string(n)); }

std::string Settings::folder(const SettingKey& key) const {
    return file_.readText(key.section, key.name, runFolder_);
}

bool Settings::setOrigin(int x, int y) const {
    // Both writes are attempted even when the first fails; true only when both succeed. Y goes
    // last, and originCalibrated looks at Y alone.
    const bool first = setNumber(setting::kOriginX, x);
    return setNumber(setting::kOriginY, y) && first;
}

std::vector<std::string> Settings::historyEntries(int count) const {
    std::vector<std::string> entries;
    if (count <= 0) return entries;
    std::string bytes;
    // One read of the file serves every entry instead of one read per key.
    readFileBytes(file_.path(), bytes);
    // Converted once because findProfileValue matches raw GBK bytes; the keys "ml1", "ml2", … are
    // ASCII and need no conversion.
    const std::string section = toGbk(setting::kHistorySection);
    entries.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        GbkText value;
        // For a count of 3 this looks up ml1, ml2 and ml3. A key that is not found gives an empty
        // entry, so the result always holds count entries.
        findProfileValue(bytes, section, "ml" + std::to_string(i), value);
        entries.push_back(toUtf8(value));
    }
    return entries;
}

bool Settings::setHistoryEntry(int position, std::string_view path) const {
    return file_.writeText(setting::kHistorySection, "ml" + std::to_string(position), path);
}

}  // namespace ms
