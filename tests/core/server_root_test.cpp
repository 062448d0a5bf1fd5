/*
 * Checks staysInsideRoot on root and path pairs. Per the rows, both are folded first: "." and ".."
 * are resolved, backslashes count as separators, and case is ignored. A path then counts as inside
 * only at a separator boundary, so "/srv/m2-other" is outside "/srv/m2". A second test resolves
 * script references with referencedFilePath and expects the ones that climb out of the tree to be
 * rejected. A folder symlinked into QuestDiary still passes, because the decision is made on the
 * folded text and does not follow the link.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "browser_temp_tree.h"
#include "common/server_root.h"
#include "documents/quick_open.h"

namespace ms {
namespace {

// name becomes the instance's test name, and inside is the expected answer.
struct RootRow {
    const char* name;
    const char* root;
    const char* path;
    bool inside;
};

class ServerRootTest : public ::testing::TestWithParam<RootRow> {};

TEST_P(ServerRootTest, DecidesOnTheFoldedText) {
    EXPECT_EQ(staysInsideRoot(GetParam().root, GetParam().path), GetParam().inside);
}

// The last rows pin down edges: ".." above "/" stays at "/", a relative root that is climbed out
// of is outside, and an empty root accepts every path.
INSTANTIATE_TEST_SUITE_P(
    Rows, ServerRootTest,
    ::testing::Values(
        RootRow{"PlainFileBelow", "/srv/m2", "/srv/m2/Mir200/Envir/QuestDiary/a.txt", true},
        RootRow{"RootItself", "/srv/m2/", "/srv/m2", true},
        RootRow{"ClimbsToEtc", "/srv/m2", "/srv/m2/Mir200/Envir/QuestDiary/../../../../etc/passwd", false},
        RootRow{"BackslashesClimb", "/srv/m2",
                "/srv/m2\\Mir200\\Envir\\QuestDiary\\..\\..\\..\\..\\etc\\passwd", false},
        RootRow{"ClimbsAndComesBack", "/srv/m2", "/srv/m2/Mir200/../Mir200/./Envir/a.txt", true},
        RootRow{"SiblingWithSamePrefix", "/srv/m2", "/srv/m2-other/a.txt", false},
        RootRow{"RootTypedInOtherCase", "/SRV/M2", "/srv/m2/Mir200/a.txt", true},
        RootRow{"RootWithDotDot", "/srv/x/../m2", "/srv/m2/Mir200/a.txt", true},
        RootRow{"ClimbAboveSlashStaysAtSlash", "/", "/../../etc/passwd", true},
        RootRow{"RelativeRootClimbs", "m2", "m2/../../etc", false},
        RootRow{"EmptyRootConfinesNothing", "", "/etc/passwd", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a #CALL reference in brackets with backslash climbs, and a line whose first field is a
// relative path that climbs.
TEST(ServerRoot, ScriptReferenceOutOfTheTreeIsCaughtButLinksInsideAreNot) {
    browser_test::TempTree tree("MirServer");
    SKIP_WITHOUT_FIXTURE(tree);
    const std::string call = referencedFilePath(tree.root(), "#CALL [..\\..\\..\\..\\etc\\passwd] @main\r\n");
    // The call must resolve to some path, or the check below would be judging an empty string.
    ASSERT_FALSE(call.empty());
    EXPECT_FALSE(staysInsideRoot(tree.root(), call)) << call;
    const std::string npc = referencedFilePath(tree.root(), "../../../../tmp/x 0 1 1 a 0 1 0\r\n");
    EXPECT_FALSE(staysInsideRoot(tree.root(), npc)) << npc;

#ifndef _WIN32  // symbolic links need a privilege on Windows
    // A shared folder linked into QuestDiary from outside the tree stays usable.
    browser_test::TempTree shared;
    shared.write("common/a.txt", "[@main]\r\n");
    std::filesystem::create_directory_symlink(shared.path("common"),
                                              tree.path("Mir200/Envir/QuestDiary/shared"));
    // "\shared\a.txt" resolves under QuestDiary. The result is the path through the link, not its
    // target outside the tree, so it stays inside the root.
    const std::string linked = referencedFilePath(tree.root(), "#CALL [\\shared\\a.txt] @main");
    EXPECT_EQ(linked, tree.path("Mir200/Envir/QuestDiary/shared/a.txt"));
    EXPECT_TRUE(staysInsideRoot(tree.root(), linked));
#endif
}

}  // namespace
}  // namespace ms
