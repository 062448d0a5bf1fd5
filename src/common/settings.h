#pragma once
// Settings: every key the program keeps in jbpz.ini, declared once with its place and default,
// and typed accessors over the profile file. Reads go to the file each time (users edit it by
// hand while the program runs); a missing or unreadable file reads as the defaults, and a failed
// write returns false and leaves the file as it was.
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_text.h"
#include "common/profile_file.h"

namespace ms {

// Where a setting lives and what it reads as when it is not stored. Names are UTF-8 (stored as
// GBK); the fallback is GBK bytes.
struct SettingKey {
    std::string_view section;
    std::string_view name;
    std::string_view fallback;
};

namespace setting {
// Section "ml": the settings the program has always kept.
inline constexpr SettingKey kInstanceMode{"ml", "sfdg", "1"};  // "1" one instance, "2" several
inline constexpr SettingKey kEngine{"ml", "m2", "2"};          // 2 blue, 3 sky (1 by hand only)
// The password of the command data files; the default is the one the shipped files use.
inline constexpr SettingKey kCommandPassword{"ml", "mm", "KQ%!^~=LZ"};
inline constexpr SettingKey kSortMode{"ml", "dqbj", "1"};     // file list: 1 created, 2 modified, 3 size
inline constexpr SettingKey kDialogFolder{"ml", "csml", ""};  // file dialogs; default the run folder
inline constexpr SettingKey kServerRoot{"ml", "cyml", ""};    // holds "Mir200"; default the run folder
inline constexpr SettingKey kInputSorting{"ml", "px", "0"};   // "1": the sorting box is ticked
inline constexpr SettingKey kOriginX{"ml", "x", "0"};         // preview origin
inline constexpr SettingKey kOriginY{"ml", "y", "0"};         // stored only once calibrated
inline constexpr SettingKey kLineHeight{"ml", "行高", "13"};  // preview line height in pixels
inline constexpr SettingKey kBackgroundPicture{"ml", "bj", "0"};
inline constexpr SettingKey kSupportNumber{"ml", "qh", ""};
inline constexpr SettingKey kSupportPage{"ml", "wz", ""};
inline constexpr SettingKey kChineseHelpAddress{"ml", "zwwz", ""};  // what "到中文" opens
inline constexpr SettingKey kHistoryCount{"ml", "mlsl", "0"};
// History entry i (1-based) is key "ml<i>" in this section.
inline constexpr std::string_view kHistorySection = "lsml";
}  // namespace setting

class Settings {
public:
    // iniPath: the profile file; runFolder: the default of the folder settings.
    Settings(std::string iniPath, std::string runFolder)
        : file_(std::move(iniPath)),
          runFolder_(std::move(runFolder)) {}

    // jbpz.ini in folder, which is also the run folder (a trailing "/" or "\\" is dropped).
    static Settings inFolder(std::string folder);

    const std::string& path() const { return file_.path(); }
    const std::string& runFolder() const { return runFolder_; }

    // Any declared key: the stored bytes, or the key's fallback when it is not stored.
    GbkText value(const SettingKey& key) const;
    // The stored bytes alone; empty when the key is missing.
    GbkText stored(const SettingKey& key) const;
    std::string text(const SettingKey& key) const;  // value() as UTF-8
    int number(const SettingKey& key) const;        // value()'s leading decimal number, else 0
    bool setValue(const SettingKey& key, std::string_view gbk) const;
    bool setText(const SettingKey& key, std::string_view utf8) const;
    bool setNumber(const SettingKey& key, int n) const;

    // "sfdg": only "1" asks a running editor to take over; only "2" ticks the several-editors box.
    bool singleInstance() const { return value(setting::kInstanceMode) == "1"; }
    bool severalInstances() const { return value(setting::kInstanceMode) == "2"; }
    bool setSeveralInstances(bool several) const {
        return setValue(setting::kInstanceMode, several ? "2" : "1");
    }

    int engine() const { return number(setting::kEngine); }
    bool setEngine(int kind) const { return setNumber(setting::kEngine, kind); }
    // Raw bytes: the password is used exactly as stored, whatever its encoding.
    std::string commandPassword() const { return value(setting::kCommandPassword); }

    int sortMode() const { return number(setting::kSortMode); }
    bool setSortMode(int mode) const { return setNumber(setting::kSortMode, mode); }

    std::string dialogFolder() const { return folder(setting::kDialogFolder); }
    bool setDialogFolder(std::string_view path) const { return setText(setting::kDialogFolder, path); }
    std::string serverRoot() const { return folder(setting::kServerRoot); }
    bool setServerRoot(std::string_view path) const { return setText(setting::kServerRoot, path); }

    bool inputSorting() const { return value(setting::kInputSorting) == "1"; }
    bool setInputSorting(bool on) const { return setValue(setting::kInputSorting, on ? "1" : "0"); }

    int originX() const { return number(setting::kOriginX); }
    int originY() const { return number(setting::kOriginY); }
    bool originCalibrated() const { return !stored(setting::kOriginY).empty(); }
    bool setOrigin(int x, int y) const;
    int lineHeight() const { return number(setting::kLineHeight); }
    bool setLineHeight(int pixels) const { return setNumber(setting::kLineHeight, pixels); }
    std::string backgroundPicture() const { return text(setting::kBackgroundPicture); }
    bool setBackgroundPicture(std::string_view path) const {
        return setText(setting::kBackgroundPicture, path);
    }

    std::string supportNumber() const { return text(setting::kSupportNumber); }
    std::string supportPage() const { return text(setting::kSupportPage); }
    std::string chineseHelpAddress() const { return text(setting::kChineseHelpAddress); }

    int historyCount() const { return number(setting::kHistoryCount); }
    bool setHistoryCount(int n) const { return setNumber(setting::kHistoryCount, n); }
    // Entries 1..count as UTF-8 paths, read in one pass over the file; a missing entry is empty.
    std::vector<std::string> historyEntries(int count) const;
    bool setHistoryEntry(int position, std::string_view path) const;

private:
    std::string folder(const SettingKey& key) const;

    ProfileFile file_;
    std::string runFolder_;
};

}  // namespace ms
