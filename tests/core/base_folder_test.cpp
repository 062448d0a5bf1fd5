/*
 * Tests how the program picks its base folder, run folder and ordered data folders. It does this
 * first as a pure rule fed with made-up inputs and a fake disk, then through the real environment
 * and file system. The rule tests pass a LocationInputs and a LocationProbe to chooseLocations and
 * compare every field of the returned Locations, including the settings it opens. The on-disk
 * tests set environment variables with ScopedEnv, build folders under a TempDir and call
 * establishLocations, checking what it copies, what notice it writes, which data file wins and
 * which password goes with it. The last test runs the built command-line tool from an installed
 * layout through a shell.
 */
#include "app/base_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace ms {
namespace {

// A made-up disk: the paths that exist and those of them (or folders) that may not be written.
LocationProbe fakeDisk(std::set<std::string> present, std::set<std::string> readOnly) {
    LocationProbe probe;
    // exists is true only for exact strings in present. writable is true for every string not in
    // readOnly, so a path that does not exist still counts as writable, and a folder in readOnly
    // does not make the files inside it read-only.
    probe.exists = [present](const std::string& path) { return present.count(path) > 0; };
    probe.writable = [readOnly](const std::string& path) { return readOnly.count(path) == 0; };
    return probe;
}

// Every row shares this layout; only the home variable changes, and an empty one makes the rule
// ignore it, as the rows without it show.
LocationInputs standardInputs(std::string homeVariable = {}) {
    LocationInputs in;
    in.homeVariable = std::move(homeVariable);
    in.executableFolder = "/opt/ms/bin";
    in.configFolder = "/home/u/.config/mirscript";
    in.userHome = "/home/u";
    in.sharedDataFolder = "/opt/ms/share/mirscript";
    return in;
}

TEST(BaseFolderRule, ChoosesBaseRunFolderAndDataOrder) {
    struct Row {
        const char* name;
        std::string homeVariable;
        std::set<std::string> present;
        std::set<std::string> readOnly;
        BaseKind kind;
        std::string base;
        std::string run;
        std::vector<std::string> data;
        std::string copy;
    };
    const std::string exe = "/opt/ms/bin/", cfg = "/home/u/.config/mirscript/",
                      share = "/opt/ms/share/mirscript/";
    // Each row gives the home variable, the paths that exist and the read-only ones, then the
    // expected kind, base folder (trailing slash), run folder (none), data search order and the
    // settings file to copy ("" for none). A set variable wins over everything. Without it,
    // jbpz.ini, data2, data3 or data22 in the executable folder make a portable copy, but data4 or
    // other files do not. Read-only settings, or a read-only folder holding no settings, send the
    // base to the configuration folder. The run folder is the variable, the executable folder for
    // either portable kind, or the home when installed.
    const std::vector<Row> rows = {
        {"variable wins over a portable folder",
         "/srv/mir",
         {exe + "jbpz.ini"},
         {},
         BaseKind::Named,
         "/srv/mir/",
         "/srv/mir",
         {"/srv/mir/", exe, share},
         ""},
        {"variable with trailing slash",
         "/srv/mir/",
         {},
         {},
         BaseKind::Named,
         "/srv/mir/",
         "/srv/mir",
         {"/srv/mir/", exe, share},
         ""},
        {"portable by its settings file",
         "",
         {exe + "jbpz.ini"},
         {},
         BaseKind::Portable,
         exe,
         "/opt/ms/bin",
         {exe, share},
         ""},
        {"portable by a data file, no settings yet",
         "",
         {exe + "data3"},
         {},
         BaseKind::Portable,
         exe,
         "/opt/ms/bin",
         {exe, share},
         ""},
        {"portable by a usage file",
         "",
         {exe + "data22"},
         {},
         BaseKind::Portable,
         exe,
         "/opt/ms/bin",
         {exe, share},
         ""},
        {"other files do not make a portable copy",
         "",
         {exe + "README.md", exe + "data4"},
         {},
         BaseKind::Installed,
         cfg,
         "/home/u",
         {cfg, exe, share},
         ""},
        {"installed layout",
         "",
         {share + "data2"},
         {},
         BaseKind::Installed,
         cfg,
         "/home/u",
         {cfg, exe, share},
         ""},
        {"read-only portable settings are copied",
         "",
         {exe + "jbpz.ini", exe + "data2"},
         {exe + "jbpz.ini"},
         BaseKind::PortableRedirected,
         cfg,
         "/opt/ms/bin",
         {cfg, exe, share},
         exe + "jbpz.ini"},
        {"read-only portable folder without settings",
         "",
         {exe + "data2"},
         {exe},
         BaseKind::PortableRedirected,
         cfg,
         "/opt/ms/bin",
         {cfg, exe, share},
         ""},
        {"writable settings in a read-only folder stay",
         "",
         {exe + "jbpz.ini"},
         {exe},
         BaseKind::Portable,
         exe,
         "/opt/ms/bin",
         {exe, share},
         ""},
    };
    for (const Row& row : rows) {
        // All rows run in one loop, so the trace puts the row's name on any failure.
        SCOPED_TRACE(row.name);
        const Locations got =
            chooseLocations(standardInputs(row.homeVariable), fakeDisk(row.present, row.readOnly));
        EXPECT_EQ(got.kind, row.kind);
        EXPECT_EQ(got.baseFolder, row.base);
        EXPECT_EQ(got.runFolder, row.run);
        EXPECT_EQ(got.dataFolders, row.data);
        EXPECT_EQ(got.settingsToCopy, row.copy);
        // The opened settings must sit in the chosen base folder and carry the same run folder,
        // tying the two results together.
        EXPECT_EQ(got.settings().path(), row.base + "jbpz.ini");
        EXPECT_EQ(got.settings().runFolder(), row.run);
    }
}

TEST(BaseFolderRule, EdgeInputs) {
    LocationInputs in;  // nothing known: no executable folder, no home, no shared folder
    in.configFolder = "/cfg";
    const Locations got = chooseLocations(in, fakeDisk({}, {}));
    EXPECT_EQ(got.baseFolder, "/cfg/");
    EXPECT_EQ(got.runFolder, "/cfg");  // without a home the run folder is the base folder
    // With an empty executable folder the list holds "./" in its place, and with no shared folder
    // nothing follows it.
    EXPECT_EQ(got.dataFolders, (std::vector<std::string>{"/cfg/", "./"}));

    in.executableFolder = "/cfg";  // the configuration folder is also the executable's: listed once
    in.homeVariable = "/cfg";
    // The variable makes the base "/cfg/", and the executable folder normalises to the same
    // string, so the duplicate is dropped rather than listed twice.
    EXPECT_EQ(chooseLocations(in, fakeDisk({}, {})).dataFolders, std::vector<std::string>{"/cfg/"});
}

// Read bits only. std::filesystem::permissions replaces the whole mode by default, so applying
// this removes every write bit.
constexpr auto kReadOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                           std::filesystem::perms::others_read;
// Where the platform layer looks for the user's folders, and the program's folder in the configuration one.
#ifdef _WIN32
const char* const kConfigVariable = "APPDATA";
const char* const kHomeVariable = "USERPROFILE";
// The leading separator lets a test append this straight to the configuration variable's value to
// build the expected base folder.
const std::string kOwnConfigFolder = "\\MirScript";
#else
const char* const kConfigVariable = "XDG_CONFIG_HOME";
const char* const kHomeVariable = "HOME";
const std::string kOwnConfigFolder = "/mirscript";
#endif

TEST(BaseFolderOnDisk, ReadOnlyPortableSettingsAreCopiedOnceAndUsed) {
    test::TempDir dir;
    const std::string exe = dir.path() + "/portable";
    // CRLF lines as the program writes them. The expectations below read m2 as the engine number
    // and mm as the password for the user's own data.
    const std::string ini = dir.write("portable/jbpz.ini", "[ml]\r\nm2=3\r\nmm=own\r\n");
    dir.write("portable/data2", "x");
    // A read-only settings file in the portable folder is what forces the redirect to the
    // configuration folder.
    std::filesystem::permissions(ini, kReadOnly);
    const std::string config = dir.path() + "/config", home = dir.path() + "/home";
    // Unset so a value from the surrounding environment cannot turn the kind into Named.
    test::ScopedEnv noVariable("MIRSCRIPT_HOME", nullptr);
    test::ScopedEnv configVariable(kConfigVariable, config);
    test::ScopedEnv homeVariable(kHomeVariable, home);

    std::string notice;
    const Locations first = establishLocations(exe, &notice);
    EXPECT_EQ(first.kind, BaseKind::PortableRedirected);
    EXPECT_EQ(first.baseFolder, config + kOwnConfigFolder + "/");
    // The notice must name the file that was copied, so the user learns where their settings came
    // from.
    EXPECT_NE(notice.find(ini), std::string::npos) << notice;
    EXPECT_EQ(readFileOrEmpty(config + "/mirscript/jbpz.ini"), "[ml]\r\nm2=3\r\nmm=own\r\n");
    EXPECT_EQ(first.settings().engine(), 3);
    // The write succeeds because it lands on the copy; the next line proves the read-only original
    // is untouched.
    EXPECT_TRUE(first.settings().setEngine(2));  // writes go to the copy
    EXPECT_EQ(readFileOrEmpty(ini), "[ml]\r\nm2=3\r\nmm=own\r\n");

    // The next start finds the copy: nothing is copied over it and nothing is told.
    const Locations second = establishLocations(exe, &notice);
    // notice still holds the first run's text, so this passes only if establishLocations clears it
    // when it has nothing to say.
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_EQ(second.settings().engine(), 2);
    // The user's own data file in the portable folder keeps the user's password.
    EXPECT_EQ(second.dataPath("data2"), exe + "/data2");
    EXPECT_EQ(second.passwordFor(second.dataPath("data2")), "own");
}

TEST(BaseFolderOnDisk, InstalledLayoutUsesShippedDataWithTheBuiltInPassword) {
    test::TempDir dir;
    dir.write("usr/share/mirscript/data2", "shipped");
    dir.write("usr/share/mirscript/reference/a.tsv", "t");
    // Creates the usr/bin folder for the executable. It holds none of the portable marker files,
    // so the layout stays Installed.
    dir.write("usr/bin/placeholder", "");
    const std::string config = dir.path() + "/config", home = dir.path() + "/home";
    dir.write("config/mirscript/jbpz.ini", "[ml]\r\nmm=mine\r\n");
    test::ScopedEnv noVariable("MIRSCRIPT_HOME", nullptr);
    test::ScopedEnv configVariable(kConfigVariable, config);
    test::ScopedEnv homeVariable(kHomeVariable, home);

    std::string notice;
    // The shared folder is found from the executable folder, as usr/share/mirscript beside
    // usr/bin.
    const Locations got = establishLocations(dir.path() + "/usr/bin", &notice);
    EXPECT_TRUE(notice.empty()) << notice;
    EXPECT_EQ(got.kind, BaseKind::Installed);
    EXPECT_EQ(got.runFolder, home);
    // An installed copy points its run folder, server root and dialog folder at the user's home.
    EXPECT_EQ(got.settings().serverRoot(), home);
    EXPECT_EQ(got.settings().dialogFolder(), home);
    const std::string shipped = got.dataPath("data2");
    EXPECT_EQ(shipped, dir.path() + "/usr/share/mirscript/data2");
    // Shipped data takes the built-in password, not the user's "mm" setting.
    EXPECT_EQ(got.passwordFor(shipped), std::string(kDefaultCommandPassword));
    // Only the shared folder holds reference, so that folder is returned even though the
    // configuration folder is searched first.
    EXPECT_EQ(got.dataFolderOf("reference"), dir.path() + "/usr/share/mirscript/");
    // A data file of the user's own, in the configuration folder, comes first and takes "mm".
    dir.write("config/mirscript/data2", "own");
    // got was built before the file existed, so dataPath must look at the disk on each call.
    EXPECT_EQ(got.dataPath("data2"), config + kOwnConfigFolder + "/data2");
    EXPECT_EQ(got.passwordFor(got.dataPath("data2")), "mine");
}

// The command-line tool copied into an installed layout finds the shipped data beside its bin/,
// keeps its settings in the user's configuration folder and writes nothing beside itself.
TEST(BaseFolderOnDisk, InstalledCommandLineToolUsesTheSameRule) {
#ifdef _WIN32
    GTEST_SKIP() << "starts the tool through a POSIX shell";
#else
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() + "/usr/bin");
    fs::create_directories(dir.path() + "/usr/share/mirscript");
    // MIRSCRIPT_BIN_DIR names the build folder that holds the tool and its data file.
    fs::copy_file(MIRSCRIPT_BIN_DIR "/mirscript-cli", dir.path() + "/usr/bin/mirscript-cli");
    fs::copy_file(MIRSCRIPT_BIN_DIR "/data2", dir.path() + "/usr/share/mirscript/data2");
    const std::string script = dir.write("give.txt", "#act\r\n\xb8\xf8\xce\xef\xc6\xb7 1\r\n");  // 给物品 1
    // The shell runs from the temp folder so the relative tool and script paths resolve. env -u
    // drops MIRSCRIPT_HOME, and HOME and XDG_CONFIG_HOME point at fresh folders. Output and errors
    // go to files that the failure messages print.
    const std::string command = "cd " + dir.path() + " && env -u MIRSCRIPT_HOME HOME=" + dir.path() +
                                "/home XDG_CONFIG_HOME=" + dir.path() +
                                "/config usr/bin/mirscript-cli convert " +
                                "--to english --engine 2 give.txt >out 2>err";
    const int status = std::system(command.c_str());
    // std::system returns the shell's wait status, which is 0 only when the tool exits with 0.
    EXPECT_EQ(status, 0) << readFileOrEmpty(dir.file("err"));
    // convert rewrites the script in place.
    EXPECT_EQ(readFileOrEmpty(script), "#act\r\nGIVE 1\r\n") << readFileOrEmpty(dir.file("err"));
    EXPECT_TRUE(isDirectory(dir.path() + "/config/mirscript"));
    // One entry means the tool's folder holds only the tool: nothing was written beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/usr/bin"), fs::directory_iterator()), 1);
#endif
}

}  // namespace
}  // namespace ms
