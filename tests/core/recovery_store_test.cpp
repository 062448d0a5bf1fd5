// Recovery copies: their file format, the private folder, the per-editor lock and the listing of
// copies left by editors that are gone; and the fatal-signal handler that goes with them.
#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/fatal_signals.h"
#include "common/file_io.h"
#include "common/page_buffer.h"
#include "documents/recovery_journal.h"
#include "documents/recovery_store.h"
#include "documents/recovery_writer.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace ms {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

#ifndef _WIN32
// Returns the permission bits of the path itself, not of a link's target, or 0 when the path
// cannot be read, so a missing path never matches an expected mode.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
#endif

// The path is absolute, the caret is 7, and the text mixes CR LF with a bare LF; base is left at
// its default.
const RecoveryCopy kCopy{"/srv/m2/Mir200/Envir/QuestDiary/\xe4\xbc\xa0.txt", "GBK", 7,
                         "[@main]\r\n#SAY\r\n\xe4\xbd\xa0\xe5\xa5\xbd text 5\n"};

// The rows show the layout: a version line, then each string field as its name and byte length,
// with the bytes on the next line. A copy is refused when its bytes end early or run past the
// declared text, or when a length cannot be real. It is also refused when the caret is negative,
// or when a version-2 field holds an unknown line end or a disk stamp with too few numbers.
TEST(RecoveryCopyFormat, ReadsBackWhatWasWrittenAndRefusesTornFiles) {
    const std::string whole = recoveryHeader(kCopy, kCopy.text.size()) + kCopy.text;
    RecoveryCopy back;
    ASSERT_TRUE(parseRecoveryCopy(whole, back));
    EXPECT_EQ(back.path, kCopy.path);
    EXPECT_EQ(back.encoding, "GBK");
    EXPECT_EQ(back.caret, 7);
    EXPECT_EQ(back.text, kCopy.text);

    struct Row {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"Empty", ""},
        {"Torn", whole.substr(0, whole.size() - 1)},
        {"TrailingBytes", whole + "x"},
        {"OtherFile", "[@main]\r\n"},
        {"HugeLength", "mirscript-recovery 1\npath 99999999999999999999\n"},
        {"NegativeCaret", "mirscript-recovery 1\npath 0\n\nencoding 0\n\ncaret -1\ntext 0\n"},
        {"UnknownLineEnd", "mirscript-recovery 2\npath 0\n\nencoding 0\n\nlineend 2\nXY\ncaret 0\ntext 0\n"},
        {"TornStamp",
         "mirscript-recovery 2\npath 0\n\nencoding 0\n\nlineend 2\nLF\ndisk 1 2\ncaret 0\ntext 0\n"},
    };
    for (const Row& row : bad) EXPECT_FALSE(parseRecoveryCopy(row.bytes, back)) << row.name;
}

// A copy carries what the document knew of its file, so a restored document saves as it would
// have: same encoding, same line ends, and a question when the file changed since.
TEST(RecoveryCopyFormat, KeepsTheFilesIdentity) {
    RecoveryCopy copy = kCopy;
    copy.encoding = "UTF-8 (BOM)";
    copy.lineEnd = LineEnd::Lf;
    // The stamp uses a negative modified time and a hash with the top bit set, so both signs and
    // all 64 bits must survive.
    copy.disk = DiskStamp{true, 1234, -5678901234567, 0xfedcba9876543210ull};
    RecoveryCopy back;
    ASSERT_TRUE(parseRecoveryCopy(recoveryHeader(copy, copy.text.size()) + copy.text, back));
    EXPECT_EQ(back.encoding, "UTF-8 (BOM)");
    EXPECT_EQ(back.lineEnd, LineEnd::Lf);
    EXPECT_TRUE(back.disk.known);
    EXPECT_EQ(back.disk.size, 1234u);
    EXPECT_EQ(back.disk.modified, -5678901234567);
    EXPECT_EQ(back.disk.hash, 0xfedcba9876543210ull);

    // A copy of a document never read from a file has no stamp.
    copy.disk = DiskStamp{};
    ASSERT_TRUE(parseRecoveryCopy(recoveryHeader(copy, copy.text.size()) + copy.text, back));
    EXPECT_FALSE(back.disk.known);

    // A copy an earlier version left: its line end is the one its text mostly uses.
    const std::string lf = "[@main]\n#SAY\nhi\r\n";
    // A version-1 copy has no line-end field. This text has two bare LF and one CR LF, so Lf is
    // chosen.
    ASSERT_TRUE(parseRecoveryCopy("mirscript-recovery 1\npath 6\n/a.txt\nencoding 3\nGBK\ncaret 0\ntext " +
                                      std::to_string(lf.size()) + "\n" + lf,
                                  back));
    EXPECT_EQ(back.lineEnd, LineEnd::Lf);
    EXPECT_FALSE(back.disk.known);
}

// A relative path would be restored into whatever folder the editor starts in.
TEST(RecoveryCopyFormat, RefusesARelativePath) {
    RecoveryCopy back;
    // Each of these paths is relative, so each is refused. An empty path, as for a document never
    // saved, is accepted.
    for (const char* path : {"f.txt", "./f.txt", "Envir/f.txt", "../f.txt"}) {
        RecoveryCopy copy = kCopy;
        copy.path = path;
        EXPECT_FALSE(parseRecoveryCopy(recoveryHeader(copy, copy.text.size()) + copy.text, back)) << path;
    }
    RecoveryCopy unnamed = kCopy;
    unnamed.path.clear();
    EXPECT_TRUE(parseRecoveryCopy(recoveryHeader(unnamed, unnamed.text.size()) + unnamed.text, back));
}

TEST(RecoveryFolder, IsMadePrivateAndRefusedWhenOthersCouldReachIt) {
    test::TempDir dir;
#ifdef _WIN32
    // Windows keeps a user's local application data from other users: the folder is only made.
    ScopedEnv local("LOCALAPPDATA", dir.path());
    std::string error;
    EXPECT_EQ(recoveryFolder(&error), dir.path() + "\\mirscript\\recovery") << error;
    EXPECT_TRUE(fs::is_directory(dir.path() + "/mirscript/recovery"));
#else
    {
        // Under XDG_STATE_HOME, both the mirscript folder and the recovery folder inside it are
        // made with mode 0700.
        ScopedEnv state("XDG_STATE_HOME", dir.path());
        std::string error;
        const std::string folder = recoveryFolder(&error);
        ASSERT_EQ(folder, dir.path() + "/mirscript/recovery") << error;
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(dir.path() + "/mirscript"), 0700u);

        // Widened, but ours: given its mode back (see StateFolder in another_user_test).
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(recoveryFolder(&error), folder) << error;
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // The mirscript folder is now a symbolic link to a folder of ours. It is refused with an empty
    // result and an error naming the link, even though the target's mode is 0700.
    test::TempDir elsewhere;
    fs::create_directories(dir.path() + "/linked");
    fs::create_directory_symlink(elsewhere.path(), dir.path() + "/linked/mirscript");
    ::chmod(elsewhere.path().c_str(), 0700);
    ScopedEnv state("XDG_STATE_HOME", dir.path() + "/linked");
    std::string error;
    EXPECT_EQ(recoveryFolder(&error), "");
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
#endif
}

TEST(RecoveryInstance, ARunningEditorsCopiesAreNeverTakenAndACleanEndLeavesNothing) {
    test::TempDir dir;
    std::string folder;
    {
        // A running instance holds its folder. Another collector finds nothing there, and
        // releasing that collector leaves the copy in place. When the instance is destroyed, its
        // whole folder goes.
        RecoveryInstance running(dir.path());
        ASSERT_TRUE(running.valid());
        folder = running.folder();
        // The text is given in two pieces written one after the other, and the copy file gets mode
        // 0600.
        ASSERT_TRUE(running.write(3, kCopy, kCopy.text.substr(0, 5), kCopy.text.substr(5)));
#ifndef _WIN32
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(running.copyPath(3)), 0600u);
#endif
        OrphanCopies others;
        others.collect(dir.path());
        EXPECT_TRUE(others.copies().empty());
        others.release();
        EXPECT_TRUE(fs::exists(running.copyPath(3)));
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(RecoveryInstance, CopiesOfAKilledEditorAreOfferedOnceThenForgotten) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork and kill to end an editor without clean-up";
#else
    test::TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoveryInstance editor(dir.path());
        // The child writes two copies, one of them unnamed, and kills itself with SIGKILL only
        // when both writes succeeded.
        const bool ok = editor.write(1, kCopy, kCopy.text, {}) &&
                        editor.write(2, RecoveryCopy{"", "GBK", 0, "new"}, "n", "ew");
        ::kill(::getpid(), ok ? SIGKILL : SIGTERM);  // ends without any clean-up
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    OrphanCopies first;
    first.collect(dir.path());
    ASSERT_EQ(first.copies().size(), 2u);
    // While first still holds the dead editor's copies, a second collector gets none, so a copy is
    // offered to one editor at a time.
    OrphanCopies second;  // another editor starting at the same moment
    second.collect(dir.path());
    EXPECT_TRUE(second.copies().empty());
    for (const OrphanCopy& c : first.copies()) {
        if (c.copy.path.empty()) EXPECT_EQ(c.copy.text, "new");
        else EXPECT_EQ(c.copy.text, kCopy.text);
    }
    // Forgetting deletes one copy. The other stays with its folder and is offered to the next
    // collector.
    first.forget(first.copies()[0]);
    first.release();  // one copy kept: its folder stays for the next start
    OrphanCopies later;
    later.collect(dir.path());
    ASSERT_EQ(later.copies().size(), 1u);
    later.forget(later.copies()[0]);
    later.release();
    EXPECT_TRUE(fs::is_empty(dir.path()));
#endif
}

// Requests are queued per document, and only the newest survives to the flush. Of 50 writes to
// document 1, only the one with caret 49 reaches the file. The write then remove of document 2
// leaves no file.
TEST(RecoveryWriter, KeepsOnlyTheNewestRequestPerDocument) {
    test::TempDir dir;
    RecoveryInstance editor(dir.path());
    RecoveryWriter writer(editor);
    for (int i = 0; i < 50; ++i)
        writer.write(1, RecoveryCopy{"/a.txt", "GBK", i, std::string(1000, 'a' + i % 26)});
    writer.write(2, kCopy);
    writer.remove(2);
    writer.flush();
    RecoveryCopy back;
    ASSERT_TRUE(parseRecoveryCopy(readFileOrEmpty(editor.copyPath(1)), back));
    EXPECT_EQ(back.caret, 49);
    EXPECT_FALSE(fs::exists(editor.copyPath(2)));
}

// A large copy is laid out in one page-aligned block and written past the page cache where the
// file system allows it (a disk), through the cache where it does not (tmpfs); the padding to
// whole pages must never reach the file.
TEST(RecoveryInstance, ACopyWrittenFromAnImageReadsBackOnEveryFileSystem) {
    std::string text;
    // Builds just over 3 MiB of text, so the largest row spans many pages and ends on a partial
    // one.
    for (size_t i = 0; text.size() < (size_t{3} << 20) + 17; ++i)
        text += "[@\xc8\xce\xce\xf1" + std::to_string(i) + "]\r\n#SAY\r\n";
    const RecoveryCopy meta{"/srv/Envir/QuestDiary/big.txt", "GBK", 5, "", 9};
    // EndsOnAPage takes its size from a header computed for a full page of text, so header and
    // text together come close to one page. The other rows cover no text, a single byte, one byte
    // past a page and the whole large text.
    struct Row {
        const char* name;
        size_t textBytes;
    } rows[] = {
        {"NoText", 0},
        {"OneByte", 1},
        {"EndsOnAPage", PageBuffer::kPage - recoveryHeader(meta, PageBuffer::kPage).size()},
        {"OnePastAPage", PageBuffer::kPage + 1},
        {"HugePagesAndATail", text.size()},
    };
    test::TempDir onDisk;
    std::vector<std::string> folders{onDisk.path()};
    std::string inMemory;  // tmpfs, where the kernel may take or refuse unbuffered output
#ifndef _WIN32
    // A folder under /dev/shm is tried as a second place only when it can be created, and it is
    // given owner-only access.
    if (fs::is_directory("/dev/shm")) {
        inMemory = "/dev/shm/mirscript-image-" + std::to_string(::getpid());
        std::error_code ec;
        if (fs::create_directory(inMemory, ec)) {
            fs::permissions(inMemory, fs::perms::owner_all, ec);
            folders.push_back(inMemory);
        }
    }
#endif
    for (const std::string& folder : folders) {
        const std::string& parent = folder;
        {
            RecoveryInstance editor(folder);
            ASSERT_TRUE(editor.valid()) << parent;
            for (const Row& row : rows) {
                const std::string_view body = std::string_view(text).substr(0, row.textBytes);
                const std::string head = recoveryHeader(meta, body.size());
                // The image is sized to header plus text, and its capacity is whole pages.
                // parseRecoveryCopy refuses trailing bytes, so any padding that reached the file
                // would fail the read-back.
                PageBuffer image(head.size() + body.size());
                ASSERT_TRUE(image.append(head) && image.append(body)) << row.name;
                ASSERT_TRUE(editor.write(4, image)) << parent << " " << row.name;
                const std::string onDisk = readFileOrEmpty(editor.copyPath(4));
                RecoveryCopy back;
                ASSERT_TRUE(parseRecoveryCopy(onDisk, back))
                    << parent << " " << row.name << " " << onDisk.size();
                EXPECT_EQ(back.text, body) << parent << " " << row.name;
                EXPECT_EQ(back.base, 9u) << row.name;
            }
            // The journal still extends a copy that came from an image.
            RecoveryWriter writer(editor);
            const std::string body = text.substr(0, 100);
            const std::string head = recoveryHeader(meta, body.size());
            PageBuffer image(head.size() + body.size());
            ASSERT_TRUE(image.append(head) && image.append(body));
            // The writer takes the image by move. The journal's base 9 matches meta's, so the
            // insert at byte 100 extends that copy and the caret becomes 104.
            writer.write(6, meta, std::move(image));
            writer.appendJournal(6, 9, recoveryJournalBatch({{100, 0, "tail"}}, 104));
            writer.flush();
            RecoveryCopy back;
            ASSERT_TRUE(parseRecoveryCopy(readFileOrEmpty(editor.copyPath(6)), back));
            ASSERT_TRUE(applyRecoveryJournal(readFileOrEmpty(editor.journalPath(6)), back.base, back.text,
                                             back.caret));
            EXPECT_EQ(back.text, body + "tail") << parent;
            EXPECT_EQ(back.caret, 104) << parent;
        }
    }
    // The tmpfs folder lies outside any TempDir, so it is removed by hand.
    if (!inMemory.empty()) fs::remove_all(inMemory);
}

// A 10-byte request still gets a whole page. An append that does not fit is refused and leaves the
// contents as they were. padToPage fills to the page end with zeros and returns the new length. A
// moved-from buffer has no capacity and refuses appends.
TEST(PageBuffer, RefusesWhatDoesNotFitAndPadsWithZeros) {
    PageBuffer buffer(10);
    EXPECT_EQ(buffer.capacity() % PageBuffer::kPage, 0u);
    EXPECT_TRUE(buffer.append("abc"));
    buffer.prefault();  // leaves what is in the block alone
    EXPECT_FALSE(buffer.append(std::string(buffer.capacity(), 'x')));
    EXPECT_EQ(buffer.view(), "abc");
    EXPECT_EQ(buffer.padToPage(), PageBuffer::kPage);
    EXPECT_EQ(std::string(buffer.data(), PageBuffer::kPage),
              "abc" + std::string(PageBuffer::kPage - 3, '\0'));
    PageBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.view(), "abc");
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_FALSE(buffer.append("x"));
}

// Made from a string, the block is the page-aligned run of whole pages inside the string's own
// bytes, possibly none. Capacity plus two pages must exceed the string's size, so at most a
// partial page is lost at each end.
TEST(PageBuffer, MadeOfAStringItIsTheWholePagesInsideIt) {
    const struct {
        const char* name;
        size_t bytes;
    } rows[] = {{"Empty", 0},
                {"UnderAPage", PageBuffer::kPage - 1},
                {"ThreePagesAndABit", 3 * PageBuffer::kPage + 100}};
    for (const auto& row : rows) {
        std::string text(row.bytes, 'x');
        // The start is taken before the move, and the checks below require the block to lie within
        // those same bytes.
        const char* begin = text.data();
        PageBuffer block(std::move(text));
        EXPECT_EQ(block.capacity() % PageBuffer::kPage, 0u) << row.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % PageBuffer::kPage, 0u) << row.name;
        // A string too short to hold an aligned page gives a block with no capacity, which refuses
        // every append.
        if (block.capacity() == 0) {
            EXPECT_FALSE(block.append("x")) << row.name;
            continue;
        }
        // Inside the string's own bytes, and no page of them left out.
        EXPECT_GE(block.data(), begin) << row.name;
        EXPECT_LE(block.data() + block.capacity(), begin + row.bytes) << row.name;
        EXPECT_GT(block.capacity() + 2 * PageBuffer::kPage, row.bytes) << row.name;
        const std::string fill(block.capacity(), 'y');
        // Exactly capacity bytes fit, and a single byte more is refused.
        EXPECT_TRUE(block.append(fill)) << row.name;
        EXPECT_FALSE(block.append("z")) << row.name;
        PageBuffer moved = std::move(block);
        EXPECT_EQ(moved.view(), fill) << row.name;
        EXPECT_EQ(block.capacity(), 0u) << row.name;
    }
}

TEST(FatalSignals, EndTheProgramWithAMessageAndTheSignalsOwnStatus) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals (SIGBUS) and death tests by signal";
#else
    // The threadsafe style runs each death test in a freshly started process. For each signal, the
    // handler must print a message containing "mirscript-test: fatal signal" to stderr. It must
    // then end the process by that same signal rather than by an exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
        EXPECT_EXIT(
            {
                installFatalSignalHandlers("mirscript-test");
                ::raise(signal);
            },
            testing::KilledBySignal(signal), "mirscript-test: fatal signal")
            << signal;
    }
#endif
}

}  // namespace
}  // namespace ms
