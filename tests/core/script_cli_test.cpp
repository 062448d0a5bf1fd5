// mirscript-cli convert, tidy and layout, run as a separate program on temporary files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"
#include "common/file_io.h"
#include "mirscript_version.h"
#include "shell_command.h"
#include "temp_dir.h"
#include "unprivileged.h"
#include <nlohmann/json.hpp>

namespace ms {
namespace {

namespace fs = std::filesystem;

// These bytes serve both as the Chinese names in SetUp's command table and as script text in the
// tests.
const std::string kGive = "\xb8\xf8\xd3\xe8";  // 给予
const std::string kTake = "\xc4\xc3\xd7\xdf";  // 拿走

// status stays -1 until a run sets it. out and err hold what the program wrote to its redirected
// standard output and standard error.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Each test gets its own temporary folder. Inside it, a data folder holds a command table of two
// commands for engine 2.
class ScriptCli : public testing::Test {
protected:
    // The data file is built as formatted text, then compressed, then encrypted with the default
    // password. opensWith further down undoes the steps in the reverse order.
    void SetUp() override {
        dir_ = test::makeTempFolder("mirscript-cli-test-");
        // An empty path means no folder was made. The fatal assertion stops the test before its
        // body runs.
        ASSERT_FALSE(dir_.empty());
        // Each record pairs initials and an English keyword with its Chinese name. GY/GIVE and
        // NZ/TAKE are the only commands every test here can convert.
        std::vector<CommandRecord> records = {{"GY", "GIVE", kGive, "", 0}, {"NZ", "TAKE", kTake, "", 0}};
        data_ = dir_ + "/data";
        fs::create_directories(data_);
        // The file is named data2 because dataArgs always passes --engine 2. The check tests below
        // show that engines 1 and 3 look for data1 and data3 instead.
        ASSERT_TRUE(writeFileAtomic(data_ + "/data2", encryptBlock(packCompressed(formatCommandText(records)),
                                                                   kDefaultCommandPassword)));
    }
    // Removing the whole folder also removes the per-row trees and output files that tests make
    // inside it.
    void TearDown() override { test::removeFolderTree(dir_); }

    // Every path goes through shellPath before it is put into a command string.
    static std::string quote(const std::string& s) { return test::shellPath(s); }
    // The run is stopped after a while: a read that blocks on a FIFO fails the test, not the suite
    // (Windows has no FIFOs, nor the timeout program).
    // home: the MIRSCRIPT_HOME the program runs with (empty: the one the test runs with).
    CliRun run(const std::string& args, const std::string& input = {}, const std::string& home = {},
               bool asNobody = false) {
        // The stdin file is rewritten on every run, even when empty. That way "< stdin" always
        // finds a file and the program never waits on the terminal.
        writeFileAtomic(dir_ + "/stdin", input);
#ifdef _WIN32
        const std::string timeout;
#else
        const std::string timeout = "timeout 30 ";
#endif
        // The program runs inside dir_, so relative arguments such as "a.txt" name files in the
        // test's folder. Every run overwrites the same stdout and stderr files.
        std::string command = test::inFolder(dir_) +
                              (home.empty() ? std::string() : test::withVariable("MIRSCRIPT_HOME", home)) +
                              timeout + quote(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") + " " +
                              args + " < " + quote(dir_ + "/stdin") + " > " + quote(dir_ + "/stdout") +
                              " 2> " + quote(dir_ + "/stderr");
        CliRun r;
        // The files are made in advance and opened to everyone with 0666. The folder gets 0755,
        // which lets the unprivileged user enter it but not create files there. That is why the
        // redirections need files that already exist.
        if (asNobody) {
#ifndef _WIN32
            for (const char* name : {"/stdin", "/stdout", "/stderr"}) {
                // stdin gets this run's input again. The outputs are emptied so nothing from an
                // earlier run is read back.
                writeFileAtomic(dir_ + name, name == std::string("/stdin") ? input : "");
                ::chmod((dir_ + name).c_str(), 0666);
            }
            ::chmod(dir_.c_str(), 0755);
            // On Windows this branch is empty and the status stays -1.
            r.status = test::runAsNobody(command);
#endif
        } else {
            r.status = test::runShell(command);
        }
        r.out = readFileOrEmpty(dir_ + "/stdout");
        r.err = readFileOrEmpty(dir_ + "/stderr");
        return r;
    }
    // Engine 2 is the one whose data2 file SetUp wrote into data_.
    std::string dataArgs() const { return "--data " + quote(data_) + " --engine 2"; }

    std::string dir_, data_;
};

// Line ends are kept as they came: LF stays LF, CR LF stays CR LF, and a trailing lone CR stays. A
// last line without a newline stays without one. "give" in lower case is still found, while "#act"
// and "#ACT" are left as typed.
TEST_F(ScriptCli, ConvertsStandardInput) {
    CliRun r = run("convert --to english " + dataArgs(), "#act\n" + kGive + " 1\n" + kTake);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#act\nGIVE 1\nTAKE");
    r = run("convert " + dataArgs() + " --to chinese", "#ACT\r\ngive 1\r");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#ACT\r\n" + kGive + " 1\r");
}

// Usage mistakes exit with 2. Failures found while working, such as a data folder with no data2 or
// a file that does not exist, exit with 1. Every case must say something on standard error.
TEST_F(ScriptCli, BadUsageAndBadInput) {
    struct Row {
        const char* name;
        std::string args;
        int status;
    } rows[] = {
        {"MissingDirection", "convert " + dataArgs(), 2},
        {"UnknownDirection", "convert --to french " + dataArgs(), 2},
        {"UnknownOption", "convert --to english --fast " + dataArgs(), 2},
        {"EngineNotANumber", "convert --to english --engine two --data " + quote(data_), 2},
        {"NoCommandTable", "convert --to english --data " + quote(dir_) + " --engine 2", 1},
        {"MissingFile", "convert --to english " + dataArgs() + " " + quote(dir_ + "/nothing.txt"), 1},
        {"TidyUnknownOption", "tidy --sort", 2},
        {"LayoutBadNumber", "layout --line-height 1x", 2},
        {"LayoutMissingValue", "layout --engine", 2},
    };
    for (const Row& row : rows) {
        // The "x" on standard input means a subcommand that reads it finishes instead of waiting.
        CliRun r = run(row.args, "x");
        EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << row.name;
    }
}

// One size limit for every subcommand that reads a script, the editor's too: a file of exactly
// kMaxScriptFileBytes is read, one byte more is refused with one line naming the file.
TEST_F(ScriptCli, ScriptSizeLimitIsTheSameForEverySubcommand) {
    // Both files start empty and are then grown with zero bytes to their sizes.
    ASSERT_TRUE(writeFileAtomic(dir_ + "/at.txt", "") && writeFileAtomic(dir_ + "/over.txt", ""));
    fs::resize_file(dir_ + "/at.txt", kMaxScriptFileBytes);  // sparse where the system can
    fs::resize_file(dir_ + "/over.txt", kMaxScriptFileBytes + 1);
    struct Row {
        const char* name;
        std::string args;
        // This is the exit status on refusal: 1 for most subcommands, and 4 for check, its input
        // and output status.
        int refused;
        bool tryAtLimit;  // the layout of 64 MiB of text is a long listing, and says nothing more
    } rows[] = {
        {"Convert", "convert --check --to english " + dataArgs(), 1, true},
        {"Tidy", "tidy --check", 1, true},
        {"TidyLabels", "tidy --labels", 1, true},
        {"Layout", "layout", 1, false},
        {"Check", "check " + dataArgs(), 4, true},
    };
    for (const Row& row : rows) {
        // Bare names work because run changes into dir_ first.
        CliRun r = run(row.args + " over.txt");
        EXPECT_EQ(r.status, row.refused) << row.name << ": " << r.err;
        EXPECT_NE(r.err.find("over.txt: is larger than 64 MiB"), std::string::npos)
            << row.name << ": " << r.err;
        if (!row.tryAtLimit) continue;
        r = run(row.args + " at.txt");
        // At the limit the run only has to avoid the refusal's status and wording. Zero bytes may
        // still fail for other reasons.
        EXPECT_NE(r.status, row.refused) << row.name << ": " << r.err;
        EXPECT_EQ(r.err.find("larger than"), std::string::npos) << row.name << ": " << r.err;
    }
#ifndef _WIN32
    // On standard input the size can only be learned by reading. Exactly one byte over the limit
    // is piped in, and the message reads "holds more than" instead of "is larger than". Convert
    // also needs the data folder and engine.
    for (const char* args : {"tidy", "layout -", "convert --to english"}) {
        const int status = test::runShell(
            test::inFolder(dir_) + "head -c " + std::to_string(kMaxScriptFileBytes + 1) + " /dev/zero | " +
            quote(std::string(MIRSCRIPT_BIN_DIR) + "/mirscript-cli") + " " + args +
            (std::string(args).starts_with("convert") ? " " + dataArgs() : std::string()) +
            " > stdout 2> stderr");
        EXPECT_EQ(status, 1) << args;
        EXPECT_NE(readFileOrEmpty(dir_ + "/stderr").find("standard input: holds more than 64 MiB"),
                  std::string::npos)
            << args << ": " << readFileOrEmpty(dir_ + "/stderr");
    }
#endif
}

TEST_F(ScriptCli, ConvertsFolderInPlace) {
    fs::create_directories(dir_ + "/scripts/sub");
    const std::string script = "#ACT\n" + kGive + " 1\n";
    writeFileAtomic(dir_ + "/scripts/a.txt", script);
    writeFileAtomic(dir_ + "/scripts/sub/B.TXT", script);
    writeFileAtomic(dir_ + "/scripts/sub/c.dat", script);
    // The copy with a UTF-8 signature is the one file refused. The other .txt files are still
    // rewritten.
    writeFileAtomic(dir_ + "/scripts/bom.txt", "\xEF\xBB\xBF" + script);

    CliRun r = run("convert --to english " + dataArgs() + " " + quote(dir_ + "/scripts"));
    EXPECT_EQ(r.status, 1);  // the signed file is refused, the others are converted
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/a.txt"), "#ACT\nGIVE 1\n");
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/sub/B.TXT"), "#ACT\nGIVE 1\n");
    // Only .txt names are converted, whatever their case: B.TXT is, c.dat is not.
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/sub/c.dat"), script);
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/bom.txt"), "\xEF\xBB\xBF" + script);
    // "#ACT\nGIVE 1\n" counts as three lines, the last one empty after the final newline, and only
    // the GIVE line changes.
    EXPECT_NE(r.err.find("a.txt: 1 of 3 lines converted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bom.txt"), std::string::npos) << r.err;
    // No temporary file may be left behind in the top folder after the rewrites.
    for (const auto& entry : fs::directory_iterator(dir_ + "/scripts"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ScriptCli, RefusesInputThatIsNotGbk) {
    // Rewriting these as GBK bytes would mix two encodings in one file: refused, left as they are.
    struct Row {
        const char* name;
        std::string bytes;
        const char* what;  // how the refusal names the file's text; empty: GBK, accepted
    } rows[] = {
        {"Utf8Signature", "\xEF\xBB\xBF#ACT\r\n\xe6\xb5\x8b\r\n", "UTF-8 (BOM)"},
        {"Utf16LeSignature", std::string("\xFF\xFE#\0A\0C\0T\0", 10), "UTF-16LE (BOM)"},
        {"Utf16BeSignature", std::string("\xFE\xFF\0#\0A\0C\0T", 10), "UTF-16BE (BOM)"},
        {"Utf16LeWithoutSignature", std::string("#\0A\0C\0T\0\r\0\n\0", 12), "UTF-16LE"},
        {"Utf8WithoutSignature", "#ACT\r\n\xe6\xb5\x8b\xe8\xaf\x95\r\n", "UTF-8"},
        // 锘 (EF BB) opening a GBK script is GBK.
        {"GbkStartingWithEfBb", "\xEF\xBB#act\r\n", ""},
        {"GbkValidAsTwoByteUtf8", "#act\r\n[@\xd2\xbb]\r\n", ""},
    };
    // Every row runs under both subcommands. Tidy needs no data folder, and its first letter tells
    // the two apart.
    for (const char* command : {"convert --to english ", "tidy "}) {
        for (const Row& row : rows) {
            const std::string path = dir_ + "/" + row.name + ".txt";
            // The file is rewritten before each run, so the second subcommand never sees what the
            // first one did to it.
            ASSERT_TRUE(writeFileAtomic(path, row.bytes));
            const bool tidy = command[0] == 't';
            CliRun r = run(std::string(command) + (tidy ? "" : dataArgs() + " ") + quote(path));
            // A non-empty what means refusal. The bytes must stay as they were, and standard error
            // must hold exactly one line.
            if (*row.what) {
                EXPECT_EQ(r.status, 1) << command << row.name;
                EXPECT_EQ(readFileOrEmpty(path), row.bytes) << command << row.name;
                EXPECT_EQ(r.err,
                          "mirscript-cli: " + path + ": not GBK text (" + row.what + "); left unchanged\n")
                    << command << row.name;
            } else {
                EXPECT_EQ(r.status, 0) << command << row.name << ": " << r.err;
                // Accepted as GBK; whether a rewrite follows is the subcommand's own rule.
                EXPECT_EQ(r.err.find("not GBK"), std::string::npos) << command << row.name << ": " << r.err;
            }
        }
    }
    // With no file to leave alone, the message for standard input has no "left unchanged".
    CliRun r = run("tidy", std::string("#\0A\0C\0T\0\r\0\n\0", 12));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mirscript-cli: standard input is not GBK text (UTF-16LE)\n");
}

TEST_F(ScriptCli, TidiesFilesAndListsLabels) {
    writeFileAtomic(dir_ + "/a.txt", "[@main]\n#act\n give   1 \n");
    CliRun r = run("tidy --labels", "x\n  [@main]  \r\n[@\xb2\xe2\xca\xd4]");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\t[@main]\n2\t[@\xe6\xb5\x8b\xe8\xaf\x95]\n");  // [@测试] in UTF-8

    // Spaces are trimmed at both ends and runs of spaces become one: " give   1 " becomes "give
    // 1". Three newlines make four lines.
    r = run("tidy " + quote(dir_ + "/a.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFileOrEmpty(dir_ + "/a.txt"), "[@main]\n#act\ngive 1\n");
    EXPECT_NE(r.err.find("4 lines tidied, 1 labels"), std::string::npos) << r.err;

    // Several files: each label line starts with its file; the files stay as they are.
    writeFileAtomic(dir_ + "/b.txt", "x\n[@b]");
    // With several files each line begins with its path, and the numbers still count from 0 in
    // each file.
    r = run("tidy --labels " + quote(dir_ + "/a.txt") + " " + quote(dir_ + "/b.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir_ + "/a.txt\t0\t[@main]\n" + dir_ + "/b.txt\t1\t[@b]\n");
    EXPECT_EQ(readFileOrEmpty(dir_ + "/b.txt"), "x\n[@b]");
}

TEST_F(ScriptCli, LayoutPrintsOneJsonObjectPerRun) {
    // Each run of text becomes one JSON line. The backslash ends the first line, so the second
    // line starts at y 38, which is 25 plus the line height 13, and x goes back to the start-x 0.
    CliRun r = run("layout --engine 3 --line-height 13 --start-x 0",
                   "\xc4\xe3\xba\xc3<$STR(S1)>\\<\xc8\xb7\xb6\xa8/@main>\"<a/AUTOCOLOR=>");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"kind\":\"text\",\"x\":0,\"y\":25,\"text\":\"\xe4\xbd\xa0\xe5\xa5\xbd\",\"colours\":[\"FFFFFF\"],"
        "\"name\":\"\"}\n"
        "{\"kind\":\"picture\",\"x\":24,\"y\":25,\"text\":\"\xe5\x8f\x98\xe9\x87\x8f\",\"colours\":["
        "\"C06000\"],\"name\":\"#$%(*&\"}\n"
        "{\"kind\":\"picture\",\"x\":0,\"y\":38,\"text\":\"\xe7\xa1\xae\xe5\xae\x9a\",\"colours\":["
        "\"FFFF00\"],"
        "\"name\":\"#$%(*$\xe7\xa1\xae\xe5\xae\x9a#$%(*$@main\"}\n"
        "{\"kind\":\"text\",\"x\":24,\"y\":38,\"text\":\"\\\"\",\"colours\":[\"FFFFFF\"],\"name\":\"\"}\n"
        "{\"kind\":\"empty\",\"x\":30,\"y\":38,\"text\":\"a\",\"colours\":[],\"name\":\"\"}\n");
}

// Only '\n' is counted, so one terminated message counts 1 and a message without its newline
// counts 0.
size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ScriptCli, CommandLineConventions) {
    writeFileAtomic(dir_ + "/--check", "[@main]\n");  // a file whose name looks like an option
    struct Row {
        const char* name;
        std::string args;
        int status;
        std::string inOut;  // expected in standard output (status 0) or standard error
    } rows[] = {
        {"Help", "--help", 0, "Usage: mirscript-cli"},
        {"ShortHelp", "-h", 0, "convert"},
        {"CommandHelp", "convert --help", 0, "--to"},
        {"CommandShortHelp", "table -h", 0, "--engine"},
        {"HelpBeforeMissingOption", "convert -h --data x", 0, "--check"},
        {"Version", "--version", 0, std::string("mirscript-cli ") + MIRSCRIPT_VERSION + "\n"},
        {"DashIsStandardInput", "tidy --labels -", 0, "1\t[@x]"},
        {"DoubleDashEndsOptions", "tidy --labels -- --check", 0, "0\t[@main]"},
        {"EngineZero", "convert --to english --engine 0 --data " + quote(data_), 2, "--engine"},
        {"EngineFour", "table --engine 4", 2, "--engine"},
        {"NumberTooLarge", "layout --line-height 99999999999", 2, "--line-height"},
        {"UnknownCommand", "frobnicate", 2, "frobnicate"},
        {"NoCommand", "", 2, "--help"},
        {"OutputWithFolder", "tidy --output x.txt " + quote(data_), 2, "--output"},
#ifndef _WIN32
        {"DeviceAsDataFile", "unpack /dev/zero", 1, "/dev/zero"},
#endif
    };
    for (const Row& row : rows) {
        // Every row gets "x\n[@x]" on standard input, which is the text the dash row lists as
        // "1\t[@x]".
        CliRun r = run(row.args, "x\n[@x]");
        EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
        if (row.status == 0) {
            EXPECT_NE(r.out.find(row.inOut), std::string::npos) << row.name << ": " << r.out;
            EXPECT_EQ(r.err, "") << row.name;
        } else {
            EXPECT_EQ(lineCount(r.err), 1u) << row.name << ": " << r.err;
            EXPECT_NE(r.err.find(row.inOut), std::string::npos) << row.name << ": " << r.err;
            EXPECT_EQ(r.out, "") << row.name;
        }
    }
}

TEST_F(ScriptCli, CheckAndOutputWriteNothingInPlace) {
    const std::string script = "#ACT\n" + kGive + " 1\n";
    writeFileAtomic(dir_ + "/a.txt", script);
    writeFileAtomic(dir_ + "/done.txt", "#ACT\r\nGIVE 1\r\n");

    // --check writes nothing and exits 3 when some file would change. done.txt is already English,
    // so only a.txt of the two counts.
    CliRun r = run("convert --check --to english " + dataArgs() + " a.txt done.txt");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("a.txt: 1 of 3 lines converted to english (would be rewritten)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 of 2 files would be rewritten"), std::string::npos) << r.err;
    EXPECT_EQ(readFileOrEmpty(dir_ + "/a.txt"), script);

    r = run("convert --check --to english " + dataArgs() + " done.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    // With --check, standard input would change as well (status 3), yet nothing is printed.
    r = run("convert --check --to english " + dataArgs(), script);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");

    // --output sends the result elsewhere and leaves the source untouched. Given "-", it writes to
    // standard output, here keeping done.txt's CR LF ends.
    r = run("convert --to english " + dataArgs() + " --output out.txt a.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFileOrEmpty(dir_ + "/a.txt"), script);
    EXPECT_EQ(readFileOrEmpty(dir_ + "/out.txt"), "#ACT\nGIVE 1\n");
    r = run("tidy --output - done.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#ACT\r\nGIVE 1\r\n");
}

// A file with no command of the table stays byte for byte as it was and is reported "unchanged":
// five newlines give the six lines counted. "close" is not in the two-command table.
TEST_F(ScriptCli, ConvertLeavesFilesWithoutCommandsAlone) {
    fs::create_directories(dir_ + "/scripts");
    const std::string plain =
        "[@main]\nhello <close/@exit>\n[@exit]\n#act\nclose\n";  // no command of the table
    writeFileAtomic(dir_ + "/scripts/plain.txt", plain);
    writeFileAtomic(dir_ + "/scripts/give.txt", "#act\n" + kGive + " 1\n");
    CliRun r = run("convert --to english " + dataArgs() + " scripts");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/plain.txt"), plain);
    EXPECT_EQ(readFileOrEmpty(dir_ + "/scripts/give.txt"), "#act\nGIVE 1\n");
    EXPECT_NE(r.err.find("plain.txt: 0 of 6 lines converted to english (unchanged)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 of 2 files rewritten"), std::string::npos) << r.err;
}

// Every row gets its own data folder. With no jbpz.ini the engine is passed as --engine 2. With
// one, the engine comes from its m2 entry, such as the 7 that is refused, and the password from
// mm.
TEST_F(ScriptCli, TableWithoutUsableDataFails) {
    struct Row {
        const char* name;
        std::string ini;    // jbpz.ini in the data folder, "" for none
        const char* data2;  // how data2 is made: "copy", "none", "fifo", "folder", "huge"
        std::string args;
        const char* says;
    } rows[] = {
        {"NoDataFile", "", "none", "", "data2: no command data file"},
        {"WrongPassword", "[ml]\r\nmm=wrong\r\n", "copy", "", "wrong password"},
        {"EngineOutOfRangeInSettings", "[ml]\r\nm2=7\r\n", "copy", "", "engine 7"},
#ifndef _WIN32
        {"DataFileIsFifo", "", "fifo", "", "not a regular file"},
#endif
        {"DataFileIsFolder", "", "folder", "", "is a folder"},
        {"DataFileTooLarge", "", "huge", "", "larger than 64 MiB"},
    };
    const std::string good = readFileOrEmpty(data_ + "/data2");
    for (const Row& row : rows) {
        const std::string folder = dir_ + "/" + row.name;
        fs::create_directories(folder);
        if (!row.ini.empty()) writeFileAtomic(folder + "/jbpz.ini", row.ini);
        const std::string kind = row.data2;
        // kind picks how data2 is made: a copy of the good file, a FIFO, a folder, or a file one
        // byte over the data limit.
        if (kind == "copy") writeFileAtomic(folder + "/data2", good);
#ifndef _WIN32
        if (kind == "fifo") ::mkfifo((folder + "/data2").c_str(), 0644);
#endif
        if (kind == "folder") fs::create_directories(folder + "/data2");
        if (kind == "huge")
            fs::resize_file((writeFileAtomic(folder + "/data2", "x"), folder + "/data2"),
                            kMaxDataFileBytes + 1);
        CliRun r = run("table --data " + quote(folder) + (row.ini.empty() ? " --engine 2" : ""));
        // Every failure exits 1 with one line on standard error and no table printed.
        EXPECT_EQ(r.status, 1) << row.name << ": " << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << row.name << ": " << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << row.name;
    }
    // The fixture's own data folder still works, and each of its two records gives one line.
    CliRun r = run("table " + dataArgs());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lineCount(r.out), 2u);
}

TEST_F(ScriptCli, DataFilesOver64MiBAreRefused) {
    writeFileAtomic(dir_ + "/huge", "x");
    fs::resize_file(dir_ + "/huge", kMaxDataFileBytes + 1);
    // Each data-file subcommand refuses the oversized file, and build-data must not create its
    // output.
    for (const std::string args : {"unpack huge", "export-data huge", "build-data huge out", "pack huge"}) {
        CliRun r = run(args);
        EXPECT_EQ(r.status, 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find("huge: is larger than 64 MiB"), std::string::npos) << args << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir_ + "/out")) << args;
    }
}

// As an unprivileged user: a folder it may not read is reported, a file it may not write refused.
TEST_F(ScriptCli, PermissionProblemsAreReportedAsUser) {
    const std::string why = test::unprivilegedUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
#ifndef _WIN32
    // closed is 0700 and belongs to the test's user, so the unprivileged user cannot list it.
    fs::create_directories(dir_ + "/tree/closed");
    writeFileAtomic(dir_ + "/tree/a.txt", "[@a]\n");
    writeFileAtomic(dir_ + "/tree/closed/b.txt", "[@b]\n");
    ::chmod((dir_ + "/tree/closed").c_str(), 0700);
    writeFileAtomic(dir_ + "/theirs.txt", "#act\n give   1 \n");
    ::chmod((dir_ + "/theirs.txt").c_str(), 0644);

    // Tidy still lists a.txt from the readable part but exits 1 for the folder it could not read.
    CliRun r = run("tidy --labels tree", {}, {}, true);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tree/closed: cannot read this folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "0\t[@a]\n");

    // theirs.txt is 0644: the unprivileged user can read it but not write it, so tidy is refused
    // and the text stays untidy.
    r = run("tidy theirs.txt", {}, {}, true);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("theirs.txt: permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(readFileOrEmpty(dir_ + "/theirs.txt"), "#act\n give   1 \n");
#endif
}

// Every reader and writer of a data file takes the password "mm" and the settings from the
// editor's base folder, MIRSCRIPT_HOME included.
TEST_F(ScriptCli, DataFilesAndSettingsComeFromTheBaseFolder) {
    const std::string home = dir_ + "/home";
    const std::string password = "Other#1";
    fs::create_directories(home);
    // This home names a password other than the default and engine 2. Its last entry is the line
    // height used at the end of the test.
    ASSERT_TRUE(writeFileAtomic(home + "/jbpz.ini",
                                "[ml]\r\nmm=" + password + "\r\nm2=2\r\n\xd0\xd0\xb8\xdf=21\r\n"));
    ASSERT_TRUE(writeFileAtomic(dir_ + "/set.tsv", "initials\tkeyword\tchineseName\texplanation\tkind\n"
                                                   "GY\tGIVE\t\xe7\xbb\x99\xe4\xba\x88\t\taction\n"));
    // A key counts as fitting when decrypting and then unpacking gives anything at all.
    auto opensWith = [](const std::string& file, std::string_view key) {
        return !unpackCompressed(decryptBlock(readFileOrEmpty(file), key)).empty();
    };

    CliRun r = run("build-data " + quote(dir_ + "/set.tsv") + " " + quote(home + "/data2"), {}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    // build-data encrypts with the home's password, not the default.
    EXPECT_TRUE(opensWith(home + "/data2", password));
    EXPECT_FALSE(opensWith(home + "/data2", kDefaultCommandPassword));

    // Without --data or --engine, the folder and the engine both come from the home's settings.
    r = run("table", {}, home);  // no --data: the base folder
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("GIVE"), std::string::npos) << r.out;
    r = run("export-data " + quote(home + "/data2"), {}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("GIVE"), std::string::npos) << r.out;

    r = run("unpack " + quote(home + "/data2"), {}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    // The unpacked output fed back to pack must give a file that opens with the same password.
    const CliRun packed = run("pack", r.out, home);
    ASSERT_EQ(packed.status, 0) << packed.err;
    ASSERT_TRUE(writeFileAtomic(dir_ + "/repacked", packed.out));
    EXPECT_TRUE(opensWith(dir_ + "/repacked", password));

    // layout takes its line height ("行高" = 21) from the same folder.
    const std::string dialog = "a\\b\\c";
    const CliRun fromHome = run("layout --engine 3", dialog, home);
    // "nowhere" does not exist, so that home has no settings. The given height must match the
    // home's, and leaving the height out must give a different layout.
    const CliRun given = run("layout --engine 3 --line-height 21", dialog, dir_ + "/nowhere");
    EXPECT_EQ(fromHome.status, 0) << fromHome.err;
    EXPECT_EQ(fromHome.out, given.out);
    EXPECT_NE(fromHome.out, run("layout --engine 3", dialog, dir_ + "/nowhere").out);
}

// A small Envir with a problem of each default level: an undefined label (error), an unknown
// command (warning), an unused label (note).
class CheckCli : public ScriptCli {
protected:
    void SetUp() override {
        ScriptCli::SetUp();
        fs::create_directories(dir_ + "/server/Envir/Market_Def");
        envir_ = dir_ + "/server/Envir";
        ASSERT_TRUE(
            writeFileAtomic(envir_ + "/Market_Def/a.txt",
                            "[@main]\n#ACT\nGIVE 1\nGOTO @nowhere\nSHOUT hello\n[@spare]\n#SAY\nhi\n"));
    }
    // A copy of the tree for one row of a table: what a row wrote is never read by the next one,
    // even where the system still holds a file for a moment after its reader ended (wine).
    std::string rowTree(size_t row) {
        // Every row gets its own copy of Market_Def under row<k>/server, so its configuration
        // files apply to that row alone.
        const std::string server = "row" + std::to_string(row) + "/server";
        fs::create_directories(dir_ + "/" + server + "/Envir");
        fs::copy(envir_ + "/Market_Def", dir_ + "/" + server + "/Envir/Market_Def",
                 fs::copy_options::recursive);
        return server;
    }
    // (severity, code) of each problem reported, from the JSON listing.
    static std::vector<std::string> problems(const std::string& jsonLines) {
        // Lines that do not parse to a JSON object, such as a summary line, are skipped. Sorting
        // makes the comparison independent of report order.
        std::vector<std::string> out;
        size_t start = 0;
        while (start < jsonLines.size()) {
            size_t end = jsonLines.find('\n', start);
            if (end == std::string::npos) end = jsonLines.size();
            const auto j = nlohmann::json::parse(jsonLines.substr(start, end - start), nullptr, false);
            if (j.is_object()) out.push_back(j.value("severity", "") + " " + j.value("code", ""));
            start = end + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string envir_;
};

// A root file sits beside Envir and an Envir file inside it. Only the nearer file counts and the
// two are not merged: "disable = []" in Envir brings back what the root file turned off. Flags
// override files. Warnings-as-errors raises warnings but leaves notes. Exclude patterns and extra
// command words ignore case. Any error exits 1. Any configuration mistake exits 2 and prints
// nothing.
TEST_F(CheckCli, ConfigurationAndFlagsDecideWhatCounts) {
    const std::vector<std::string> all = {"error undefined-label", "note unused-label",
                                          "warning unknown-command", "warning unknown-command"};
    struct Row {
        const char* name;
        const char* rootToml;   // nullptr: none
        const char* envirToml;  // nullptr: none
        std::string flags;
        int status;
        std::vector<std::string> problems;
    } rows[] = {
        {"defaults", nullptr, nullptr, "", 1, all},
        {"a flag switches a code off",
         nullptr,
         nullptr,
         "--disable undefined-label",
         0,
         {"note unused-label", "warning unknown-command", "warning unknown-command"}},
        {"a flag sets a level",
         nullptr,
         nullptr,
         "--severity undefined-label=note --severity unknown-command=off",
         0,
         {"note undefined-label", "note unused-label"}},
        {"warnings as errors",
         nullptr,
         nullptr,
         "--disable undefined-label --warnings-as-errors",
         1,
         {"error unknown-command", "error unknown-command", "note unused-label"}},
        {"the Envir file",
         nullptr,
         "disable = [\"undefined-label\", \"unknown-command\"]",
         "",
         0,
         {"note unused-label"}},
        {"the server root's file",
         "disable = [\"unused-label\"]",
         nullptr,
         "",
         1,
         {"error undefined-label", "warning unknown-command", "warning unknown-command"}},
        {"the nearer file wins", "disable = [\"unused-label\"]", "disable = []", "", 1, all},
        {"flags over the file", nullptr, "[severity]\nundefined-label = \"off\"",
         "--severity undefined-label=error", 1, all},
        {"levels from the file",
         nullptr,
         "warnings-as-errors = true\n[severity]\nunused-label = \"warning\"",
         "",
         1,
         {"error undefined-label", "error unknown-command", "error unknown-command", "error unused-label"}},
        {"extra command words",
         nullptr,
         "extra-commands = [\"goto\", \"Shout\"]",
         "",
         1,
         {"error undefined-label", "note unused-label"}},
        {"paths left out", nullptr, "exclude = [\"market_def/*.txt\"]", "", 0, {}},
        {"a broken file checks nothing", nullptr, "disable = [", "", 2, {}},
        {"an unknown code in the file", nullptr, "disable = [\"bogus\"]", "", 2, {}},
        {"an unknown code in a flag", nullptr, nullptr, "--disable bogus", 2, {}},
        {"a level that is none", nullptr, nullptr, "--severity unused-label=loud", 2, {}},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        const std::string server = rowTree(k);
        if (row.rootToml) ASSERT_TRUE(writeFileAtomic(dir_ + "/" + server + "/mirscript.toml", row.rootToml));
        if (row.envirToml)
            ASSERT_TRUE(writeFileAtomic(dir_ + "/" + server + "/Envir/mirscript.toml", row.envirToml));
        // The target is the row's Market_Def folder, given as a path relative to dir_.
        const CliRun r =
            run("check --format json " + dataArgs() + " " + row.flags + " " + server + "/Envir/Market_Def");
        EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.err;
        EXPECT_EQ(problems(r.out), row.problems) << row.name << "\n" << r.out;
        if (row.status == 2) EXPECT_EQ(r.out, "") << row.name;
    }
}

// Every row must exit 2, name its cause on standard error, and print no listing. The engine named
// "sky" looks for data3.
TEST_F(CheckCli, ACheckThatCannotCheckSaysWhyAndExitsTwo) {
    struct Row {
        const char* name;
        const char* envirToml;
        std::string args;
        const char* says;
    } rows[] = {
        {"an engine without data", nullptr, "--data " + quote(data_) + " --engine 1", "data1"},
        {"the file's engine without data", "engine = \"sky\"", "--data " + quote(data_), "data3"},
        {"an engine name nobody knows", "engine = \"nonesuch\"", "--data " + quote(data_), "nonesuch"},
        {"a baseline that is none", nullptr, dataArgs() + " --baseline missing.json", "missing.json"},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        const std::string server = rowTree(k);
        if (row.envirToml)
            ASSERT_TRUE(writeFileAtomic(dir_ + "/" + server + "/Envir/mirscript.toml", row.envirToml));
        const CliRun r = run("check " + row.args + " " + server + "/Envir");
        EXPECT_EQ(r.status, 2) << row.name << "\n" << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << row.name;
    }
}

TEST_F(CheckCli, TheEngineProfileDecidesWhichWordsAreKnown) {
    // A profile beside the data files: SHOUT is this engine's word, TYPO is nobody's.
    fs::create_directories(data_ + "/profiles");
    // Profile mine lists Mine.exe as its marker and allows negation.
    ASSERT_TRUE(writeFileAtomic(data_ + "/profiles/profiles.tsv",
                                "name\taliases\teditor_engine\tnegation\tlabel_parameters\tblocks\tautorun\t"
                                "markers\tdescription\nmine\t\t0\tyes\tno\tno\tno\tMine.exe\tmine\n"));
    ASSERT_TRUE(
        writeFileAtomic(data_ + "/profiles/mine.tsv",
                        "keyword\tkind\tsignature\tsource\nGIVE\taction\t物品名:item [数量:number]\tt\n"
                        "GOTO\taction\t标签:label\tt\nSHOUT\taction\t内容:text...\tt\n"
                        "EQUAL\tcondition\t变量:variable [值:text]\tt\n"));
    // Against the two-command table, EQUAL, SHOUT and TYPO are unknown. Under mine only TYPO is
    // unknown, and GIVE without its item gives the argument-count warning.
    ASSERT_TRUE(writeFileAtomic(envir_ + "/Market_Def/b.txt",
                                "[@main]\n#IF\n!EQUAL A\n#ACT\nSHOUT a b c\nTYPO\nGIVE\n"));
    const std::string args = "check --format json --data " + quote(data_) + " ";
    struct Row {
        const char* name;
        const char* envirToml;
        std::string flags;
        std::vector<std::string> problems;
    } rows[] = {
        {"the editor's command data",
         nullptr,
         "--engine 2",
         {"warning unknown-command", "warning unknown-command", "warning unknown-command"}},
        {"the profile from the file",
         "engine = \"mine\"",
         "",
         {"warning argument-count", "warning unknown-command"}},
        {"the profile from a flag",
         nullptr,
         "--profile mine",
         {"warning argument-count", "warning unknown-command"}},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        const std::string server = rowTree(k);
        if (row.envirToml)
            ASSERT_TRUE(writeFileAtomic(dir_ + "/" + server + "/Envir/mirscript.toml", row.envirToml));
        const CliRun r = run(args + server + "/Envir/Market_Def/b.txt " + row.flags);
        EXPECT_EQ(problems(r.out), row.problems) << row.name << "\n" << r.out << r.err;
        // The two-problem rows come from the profile, and their unknown word must be named in the
        // listing.
        if (row.problems.size() == 2) EXPECT_NE(r.out.find("TYPO"), std::string::npos) << row.name;
    }
    // The tree's own files name the profile when nothing else does; --verbose says so.
    ASSERT_TRUE(writeFileAtomic(dir_ + "/server/Mine.exe", ""));
    const CliRun r =
        run("check --verbose --format json --data " + quote(data_) + " server/Envir/Market_Def/b.txt");
    EXPECT_NE(r.err.find("mine"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Mine.exe"), std::string::npos) << r.err;
    EXPECT_EQ(problems(r.out).size(), 2u) << r.out;
    fs::remove(dir_ + "/server/Mine.exe");
    fs::remove_all(data_ + "/profiles");
}

TEST_F(CheckCli, GithubAnnotationsAndSarif) {
    CliRun r =
        run("check --format github " + dataArgs() + " --disable unknown-command server/Envir/Market_Def");
    EXPECT_EQ(r.status, 1) << r.err;
    // In "GOTO @nowhere" the label starts at column 6 and is 8 characters long, so endColumn is
    // 14. "[@spare]" starts at column 1 and ends at 9.
    EXPECT_EQ(
        r.out,
        "::error file=server/Envir/Market_Def/a.txt,line=4,col=6,endColumn=14,title=undefined-label::"
        "\xe6\xa0\x87\xe7\xad\xbe @NOWHERE \xe4\xb8\x8d\xe5\xad\x98\xe5\x9c\xa8 [undefined-label]\n"
        "::notice file=server/Envir/Market_Def/a.txt,line=6,col=1,endColumn=9,title=unused-label::"
        "\xe6\xa0\x87\xe7\xad\xbe [@spare] \xe6\xb2\xa1\xe6\x9c\x89\xe8\xa2\xab\xe5\xbc\x95\xe7\x94\xa8 "
        "[unused-label]\n")
        << r.out;

    // -o writes the SARIF log to a file. All four default problems are there, as unknown-command
    // is not disabled this time.
    r = run("check --format sarif " + dataArgs() + " -o out.sarif server/Envir/Market_Def");
    EXPECT_EQ(r.status, 1) << r.err;
    const auto log = nlohmann::json::parse(readFileOrEmpty(dir_ + "/out.sarif"), nullptr, false);
    ASSERT_TRUE(log.is_object());
    EXPECT_EQ(log["version"], "2.1.0");
    const auto& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1]["ruleId"], "undefined-label");
    EXPECT_EQ(results[1]["level"], "error");
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
              "server/Envir/Market_Def/a.txt");
    EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"]["startLine"], 4);
    EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"]["startColumn"], 6);
}

TEST_F(CheckCli, BaselineAcceptsWhatATreeAlreadyHad) {
    // Writing the baseline still reports the problems and exits 1. Checking against it then exits
    // 0.
    CliRun r = run("check " + dataArgs() + " --write-baseline base.json server/Envir");
    EXPECT_EQ(r.status, 1) << r.err;
    r = run("check " + dataArgs() + " --baseline base.json server/Envir");
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    // Lines added above keep the old problems matched; a new one is reported alone.
    ASSERT_TRUE(writeFileAtomic(
        envir_ + "/Market_Def/a.txt",
        ";a\n;b\n[@main]\n#ACT\nGIVE 1\nGOTO @nowhere\nSHOUT hello\nGOTO @gone\n[@spare]\n#SAY\nhi\n"));
    // Two comment lines push every old problem down by two lines, yet they still match. The new
    // GOTO @gone gives one undefined label and one more unknown command.
    r = run("check --format json " + dataArgs() + " --baseline base.json server/Envir");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(problems(r.out), (std::vector<std::string>{"error undefined-label", "warning unknown-command"}))
        << r.out;
    // The baseline names files below Envir: it holds for a copy of the tree elsewhere.
    fs::create_directories(dir_ + "/copy");
    fs::copy(dir_ + "/server", dir_ + "/copy/server", fs::copy_options::recursive);
    r = run("check " + dataArgs() + " --baseline base.json copy/server/Envir/Market_Def/a.txt");
    // The copy holds the changed a.txt, so its new problems still fail the check while the old
    // ones are matched.
    EXPECT_EQ(r.status, 1) << r.err;
}

TEST_F(CheckCli, InitWritesAStarterOnce) {
    CliRun r = run("check --init server/Envir");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string starter = readFileOrEmpty(envir_ + "/mirscript.toml");
    EXPECT_NE(starter.find("[severity]"), std::string::npos);
    // The starter turns nothing off, so the default error still gives exit 1.
    r = run("check " + dataArgs() + " server/Envir");  // the starter changes nothing
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_TRUE(writeFileAtomic(envir_ + "/mirscript.toml", "# mine\n"));
    // An existing configuration file is never replaced: exit 2 and the file is left as it was.
    r = run("check --init server/Envir");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(readFileOrEmpty(envir_ + "/mirscript.toml"), "# mine\n");
}

TEST_F(CheckCli, AListingThatCannotBeWrittenExitsFour) {
    fs::create_directories(dir_ + "/folder");
    // A folder cannot take the listing in any format, and the same holds for a baseline. Both exit
    // 4.
    for (const char* format : {"text", "json", "sarif"}) {
        const CliRun r =
            run(std::string("check --format ") + format + " " + dataArgs() + " -o folder server/Envir");
        EXPECT_EQ(r.status, 4) << format << "\n" << r.err;
    }
    const CliRun r = run("check " + dataArgs() + " --write-baseline folder server/Envir");
    EXPECT_EQ(r.status, 4) << r.err;
}

}  // namespace
}  // namespace ms
