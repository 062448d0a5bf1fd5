// A model built by edits against one parsed afresh: every part the checks read and every problem
// must come out the same, on the real fixture scripts and on random scripts edited step by step,
// where the edited model's segments mix views into the text it was given with text of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace {

using ms::ScriptModel;

ms::CommandCatalog detailCatalog() {
    ms::CommandCatalog c;
    c.add("GIVE", "\xb8\xf8\xce\xef\xc6\xb7", ms::CommandKind::Action);
    c.add("GOTO", "", ms::CommandKind::Action);
    c.add("MOV", "", ms::CommandKind::Action);
    c.add("CHECKGOLD", "", ms::CommandKind::Condition);
    c.add("CHECKLEVEL", "", ms::CommandKind::Condition, 1, 1);
    c.add("RANDOM", "", ms::CommandKind::Both);
    return c;
}

// Two spans match when line, offset and length all do; nothing else in a span is compared.
bool sameSpan(const ms::ScriptSpan& a, const ms::ScriptSpan& b) {
    return a.line == b.line && a.offset == b.offset && a.length == b.length;
}

// Each ASSERT stops at the first difference, and every caller wraps this function in
// ASSERT_NO_FATAL_FAILURE, so a failure also ends the caller's loop with the path or the round
// attached. Both the stored line starts and the text read through line() are compared, because a
// segment that holds its own copy of the text can agree on one and not the other.
void expectSameChecks(const ScriptModel& checks, const ScriptModel& full, const ms::CommandCatalog& catalog) {
    ASSERT_EQ(checks.text(), full.text());
    ASSERT_EQ(checks.segmentCount(), full.segmentCount());
    ASSERT_EQ(checks.lineCount(), full.lineCount());
    for (int i = 0; i < full.segmentCount(); ++i) {
        const ms::ScriptSegment& c = checks.segment(i);
        const ms::ScriptSegment& f = full.segment(i);
        ASSERT_EQ(c.text, f.text) << "segment " << i;
        ASSERT_EQ(c.label(), f.label());
        ASSERT_EQ(c.key, f.key);
        ASSERT_TRUE(sameSpan(c.labelSpan, f.labelSpan));
        ASSERT_EQ(c.lines.size(), f.lines.size());
        for (size_t k = 0; k < f.lines.size(); ++k) {
            ASSERT_EQ(c.lines[k].begin, f.lines[k].begin);
            ASSERT_EQ(c.line(static_cast<int>(k)), f.line(static_cast<int>(k)));
            ASSERT_EQ(c.lines[k].kind, f.lines[k].kind);
            ASSERT_EQ(c.lines[k].section, f.lines[k].section);
        }
        ASSERT_EQ(c.refs.size(), f.refs.size());
        for (size_t k = 0; k < f.refs.size(); ++k) {
            ASSERT_TRUE(sameSpan(c.refs[k].span, f.refs[k].span));
            ASSERT_EQ(c.refs[k].key, f.refs[k].key);
            ASSERT_EQ(c.refs[k].kind, f.refs[k].kind);
            ASSERT_EQ(c.refs[k].call, f.refs[k].call);
        }
        ASSERT_EQ(c.calls().size(), f.calls().size());
        ASSERT_EQ(c.findings.size(), f.findings.size());
        for (size_t k = 0; k < f.findings.size(); ++k) {
            ASSERT_EQ(c.findings[k].problem, f.findings[k].problem);
            ASSERT_TRUE(sameSpan(c.findings[k].span, f.findings[k].span));
        }
        ASSERT_EQ(c.suppressions().size(), f.suppressions().size());
    }
    // Last, the whole list of reported problems, under a default LabelScope, must be equal.
    ASSERT_EQ(ms::diagnoseScript(checks, ms::LabelScope(), &catalog),
              ms::diagnoseScript(full, ms::LabelScope(), &catalog));
}

TEST(ScriptModelDetail, RealScriptsGiveTheSameProblems) {
    const ms::CommandCatalog catalog = detailCatalog();
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code form makes an unreadable or missing folder end the walk instead of throwing;
    // the empty check after the loop then fails the test.
    for (auto it = std::filesystem::recursive_directory_iterator(MIRSCRIPT_FIXTURES, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".txt") files.push_back(it->path());
    ASSERT_FALSE(files.empty());
    // Sorting makes the fixtures get checked, and fail, in the same order, whatever order the file
    // system lists them in.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::string bytes = ms::readFileOrEmpty(path.string());
        // The second half typed in at the end: those segments hold text of their own.
        ScriptModel checks;
        // The model takes only the first half, then gets the rest as one insertion at its end.
        // With 101 bytes, 50 are taken and 51 are inserted at offset 50. The midpoint may split a
        // CR LF pair, and the comparison covers that case too.
        checks.takeText(bytes.substr(0, bytes.size() / 2));
        checks.applyEdit(bytes.size() / 2, 0, std::string_view(bytes).substr(bytes.size() / 2));
        // The reference is the same bytes parsed in one go.
        const ScriptModel full(bytes);
        ASSERT_NO_FATAL_FAILURE(expectSameChecks(checks, full, catalog)) << path;
    }
}

// Pieces that make labels, sections, commands with label and variable arguments, buttons,
// unbalanced tags, calls, suppressions and every kind of line end.
const char* const kDetailPieces[] = {"\r\n",
                                     "\n",
                                     "\r",
                                     "[@a]\r\n",
                                     "[@b]",
                                     "#IF\r\n",
                                     "#ACT\r\n",
                                     "#ELSESAY\r\n",
                                     "NOT h.checklevel 1 2\r\n",
                                     "goto @a\r\n",
                                     "mov N$X <$STR(S1)> @b\r\n",
                                     "give \xbd\xf0\xcc\xf5\r\n",
                                     "<ok/@a> <$USERNAME> <x/@>",
                                     "<",
                                     "#CALL [q\\x.txt] @b\r\n",
                                     ";mirscript-disable-next-line unknown-command\r\n",
                                     "unknownword 1\r\n",
                                     "\xb9"};

TEST(ScriptModelDetail, EditedModelMatchesAFreshOne) {
    const ms::CommandCatalog catalog = detailCatalog();
    // The seed is fixed, so a failing round and step come back the same on every run.
    std::mt19937 rng(1402);
    for (int round = 0; round < 30; ++round) {
        std::string text;
        for (int k = 0; k < 25; ++k) text += kDetailPieces[rng() % std::size(kDetailPieces)];
        ScriptModel checks(text);
        for (int step = 0; step < 40; ++step) {
            // The offset may equal the text's length, and then the edit appends.
            const size_t offset = text.empty() ? 0 : rng() % (text.size() + 1);
            // One edit in three removes up to nine bytes, and one in four inserts nothing. So some
            // edits are pure deletions, a few change nothing, and a removal may run past the end.
            const size_t removed = rng() % 3 == 0 ? rng() % 10 : 0;
            const std::string inserted =
                rng() % 4 == 0 ? std::string() : kDetailPieces[rng() % std::size(kDetailPieces)];
            checks.applyEdit(offset, removed, inserted);
            // The reference string is edited with its offset and length clamped to its bounds,
            // which is the behaviour the model's edit is held to. With 5 bytes, offset 3 and 9
            // removed, this replaces 2 bytes.
            text.replace(std::min(offset, text.size()),
                         std::min(removed, text.size() - std::min(offset, text.size())), inserted);
            const ScriptModel full(text);
            ASSERT_NO_FATAL_FAILURE(expectSameChecks(checks, full, catalog))
                << "round " << round << " step " << step;
        }
    }
}

}  // namespace
