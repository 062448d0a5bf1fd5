// Recovery journals: edits appended to a whole copy must bring back exactly the text the editor
// had after the last complete batch, and never a text it did not have.
#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "documents/recovery_journal.h"
#include "documents/recovery_store.h"
#include "documents/recovery_writer.h"
#include "temp_dir.h"

namespace ms {
namespace {

namespace fs = std::filesystem;

// GBK script text as the editor holds it (UTF-8): "[@main]\r\n#SAY\r\n你好\r\n".
const std::string kBaseText = "[@main]\r\n#SAY\r\n\xe4\xbd\xa0\xe5\xa5\xbd\r\n";

// Each edit is a byte offset into the UTF-8 text, a count of bytes removed there, and the bytes
// inserted there. For example, {23, 0, "a"} appends, since kBaseText is 23 bytes long. Every batch
// of a case records the same caret, which is what applying must leave.
struct JournalCase {
    const char* name;
    std::vector<std::vector<RecoveryEdit>> batches;
    std::string expected;
    long caret;
};

TEST(RecoveryJournal, AppliesEveryBatchInOrder) {
    const JournalCase cases[] = {
        {"typing at the end", {{{23, 0, "a"}}, {{24, 0, "bc"}}}, kBaseText + "abc", 26},
        {"typing at the top", {{{0, 0, ";x\r\n"}}}, ";x\r\n" + kBaseText, 4},
        {"deleting a multibyte character", {{{18, 3, ""}}}, "[@main]\r\n#SAY\r\n\xe4\xbd\xa0\r\n", 18},
        {"replacing the label",
         {{{2, 4, "\xe5\xbc\x80\xe5\xa7\x8b"}}},
         "[@\xe5\xbc\x80\xe5\xa7\x8b]\r\n#SAY\r\n\xe4\xbd\xa0\xe5\xa5\xbd\r\n",
         8},
        {"edits far apart in one batch",
         {{{23, 0, "END"}, {0, 1, ""}, {0, 0, "{"}}},
         "{@main]\r\n#SAY\r\n\xe4\xbd\xa0\xe5\xa5\xbd\r\nEND",
         1},
        {"everything deleted then retyped", {{{0, 23, ""}}, {{0, 0, "[@new]\r\n"}}}, "[@new]\r\n", 8},
    };
    // Edits in a batch apply in order, each to the text the previous one left. In the far-apart
    // case END is appended, then byte 0 is removed and "{" put in its place. Removing 3 bytes at
    // 18 drops the second three-byte character.
    for (const JournalCase& c : cases) {
        // The header names base 42, and applying succeeds only when the caller passes that same
        // base.
        std::string journal = recoveryJournalHeader(42);
        for (const auto& batch : c.batches) journal += recoveryJournalBatch(batch, c.caret);
        std::string text = kBaseText;
        long caret = 0;
        ASSERT_TRUE(applyRecoveryJournal(journal, 42, text, caret)) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(caret, c.caret) << c.name;
    }
}

// A batch is applied whole or not at all. Reading stops at the first batch that is torn, damaged,
// zero-filled or out of range, yet the call still returns true with the earlier batches applied.
// In the last row, the valid insert of "ok" is dropped together with the removal beside it.
TEST(RecoveryJournal, StopsAtTheFirstBatchThatCannotBeTrusted) {
    const std::string first = recoveryJournalBatch({{23, 0, "one"}}, 26);
    const std::string second = recoveryJournalBatch({{26, 0, "two"}}, 29);
    const std::string good = recoveryJournalHeader(7) + first + second;
    std::string flipped = good;
    flipped.back() ^= 0x20;  // a byte of the second payload damaged on disk
    const struct {
        const char* name;
        std::string journal;
        std::string expected;
    } cases[] = {
        {"whole", good, kBaseText + "onetwo"},
        {"torn inside the second batch", good.substr(0, good.size() - 2), kBaseText + "one"},
        {"torn inside the second header", good.substr(0, good.size() - second.size() + 4), kBaseText + "one"},
        {"damaged payload", flipped, kBaseText + "one"},
        {"zeros after the first batch", recoveryJournalHeader(7) + first + std::string(64, '\0'),
         kBaseText + "one"},
        {"an edit beyond the text",
         recoveryJournalHeader(7) + first + recoveryJournalBatch({{9999, 0, "x"}}, 1), kBaseText + "one"},
        {"a removal beyond the text",
         recoveryJournalHeader(7) + recoveryJournalBatch({{20, 0, "ok"}, {20, 9999, ""}}, 1), kBaseText},
    };
    for (const auto& c : cases) {
        std::string text = kBaseText;
        long caret = 0;
        EXPECT_TRUE(applyRecoveryJournal(c.journal, 7, text, caret)) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(RecoveryJournal, AJournalOfAnotherCopyIsNotApplied) {
    const std::string journal = recoveryJournalHeader(7) + recoveryJournalBatch({{0, 0, "x"}}, 1);
    // All three are rejected outright: a journal for base 7 when the copy's base is 8, a header
    // with no base, and bytes that are not a journal. Text and caret keep their values.
    for (const std::string& bad : {journal, std::string("mirscript-journal 1 \n"), std::string("garbage")}) {
        std::string text = kBaseText;
        long caret = 3;
        EXPECT_FALSE(applyRecoveryJournal(bad, 8, text, caret));
        EXPECT_EQ(text, kBaseText);
        EXPECT_EQ(caret, 3);
    }
}

TEST(RecoveryJournal, TheCopysBaseReadsBackUpToTheLargestTheEditorMakes) {
    // Bases 0, 1 and 2^62 - 1 must all survive the round trip through recoveryHeader and
    // parseRecoveryCopy.
    for (const uint64_t base : {uint64_t{0}, uint64_t{1}, (uint64_t{1} << 62) - 1}) {
        const RecoveryCopy copy{"/a.txt", "GBK", 2, kBaseText, base};
        RecoveryCopy back;
        ASSERT_TRUE(parseRecoveryCopy(recoveryHeader(copy, copy.text.size()) + copy.text, back)) << base;
        EXPECT_EQ(back.base, base);
        EXPECT_EQ(back.text, kBaseText);
    }
}

// The writer and the store together, as a killed editor leaves them.
TEST(RecoveryJournal, AKilledEditorsCopyComesBackWithItsJournal) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork and kill to end an editor without clean-up";
#else
    test::TempDir dir;
    // The child writes through the real writer and then kills itself, so no destructor or clean-up
    // runs. SIGKILL means every step went as planned and SIGTERM that one failed, which the parent
    // tells apart from the exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoveryInstance editor(dir.path());
        {
            RecoveryWriter writer(editor);
            RecoveryCopy copy{"/srv/Envir/a.txt", "GBK", 0, kBaseText, 11};
            writer.write(1, copy);
            writer.appendJournal(1, 11, recoveryJournalBatch({{23, 0, "a"}}, 24));
            writer.flush();
            // This batch reaches disk only with the flush after copy 2 is written.
            writer.appendJournal(1, 11, recoveryJournalBatch({{24, 0, "b"}}, 25));
            // A journal that names an older copy (its whole copy was replaced) is dropped.
            writer.appendJournal(2, 5, recoveryJournalBatch({{0, 0, "z"}}, 1));
            writer.write(2, RecoveryCopy{"", "GBK", 0, "new", 6});
            writer.flush();
            // Neither document may still need a whole copy, or the child signals failure.
            const bool ok = !writer.wholeCopyNeeded(1) && !writer.wholeCopyNeeded(2);
            ::kill(::getpid(), ok ? SIGKILL : SIGTERM);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Collected copies come back with their journals applied. Document 1 gains "ab" and the caret
    // 25 of its last batch. Document 2's journal, made for base 5, is not applied to its base-6
    // copy.
    OrphanCopies left;
    left.collect(dir.path());
    ASSERT_EQ(left.copies().size(), 2u);
    for (const OrphanCopy& c : left.copies()) {
        if (c.copy.path.empty()) {
            EXPECT_EQ(c.copy.text, "new");
        } else {
            EXPECT_EQ(c.copy.text, kBaseText + "ab");
            EXPECT_EQ(c.copy.caret, 25);
        }
        left.forget(c);
    }
    // Forgetting every copy and then releasing leaves the folder empty.
    left.release();
    EXPECT_TRUE(fs::is_empty(dir.path()));
#endif
}

TEST(RecoveryJournal, AWholeCopyRetiresTheJournalBeforeIt) {
    test::TempDir dir;
    RecoveryInstance editor(dir.path());
    RecoveryWriter writer(editor);
    writer.write(1, RecoveryCopy{"/a.txt", "GBK", 0, kBaseText, 3});
    writer.appendJournal(1, 3, recoveryJournalBatch({{0, 0, "old"}}, 3));
    writer.flush();
    ASSERT_TRUE(fs::exists(editor.journalPath(1)));
    writer.write(1, RecoveryCopy{"/a.txt", "GBK", 0, "fresh", 4});
    writer.flush();
    // Writing a whole copy removes the journal that extended the previous one; remove then deletes
    // both files.
    EXPECT_FALSE(fs::exists(editor.journalPath(1)));
    writer.remove(1);
    writer.flush();
    EXPECT_FALSE(fs::exists(editor.copyPath(1)));
    EXPECT_FALSE(fs::exists(editor.journalPath(1)));
}

}  // namespace
}  // namespace ms
