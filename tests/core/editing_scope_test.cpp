// The scope an open script is checked with in the editor: the other files of the tree count, the
// script's own labels come from the editor's text, not from the copy on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_diagnostics.h"
#include "script/tree_index.h"
#include "temp_dir.h"

namespace ms {
namespace {

const char* const kCaller =
    "[@main]\r\n#ACT\r\nGOTO @old\r\n#CALL [sub\\b.txt] @entry\r\n[@old]\r\n[@fromcaller]\r\n";
const char* const kCalled = "[@entry]\r\n#SAY\r\n<ok/@fromcaller>\r\n";

std::vector<std::string> codesOf(const std::vector<Diagnostic>& found) {
    std::vector<std::string> out;
    for (const Diagnostic& d : found) out.push_back(d.code + "@" + std::to_string(d.line));
    return out;
}

TEST(EditingScope, OtherFilesCountAndTheEditorsTextReplacesTheDisksCopy) {
    test::TempDir dir;
    dir.write("Envir/Market_Def/a-3.txt", kCaller);
    dir.write("Envir/QuestDiary/sub/b.txt", kCalled);
    TreeIndex tree;
    tree.build(dir.file("Envir"));
    const int caller = tree.findScript(dir.file("Envir/Market_Def/a-3.txt"));
    const int called = tree.findScript(dir.file("Envir/QuestDiary/sub/b.txt"));
    ASSERT_GE(caller, 0);
    ASSERT_GE(called, 0);
    EXPECT_EQ(tree.editingScope(-1), nullptr);
    EXPECT_EQ(tree.editingScope(static_cast<int>(tree.scripts().size())), nullptr);

    struct Row {
        const char* name;
        int script;
        std::string liveText;
        std::vector<std::string> expected;
    } rows[] = {
        // The called file's button goes to its caller's label; its own label is what the call enters.
        {"CalledFileAsOnDisk", called, kCalled, {}},
        {"CallerAsOnDisk", caller, kCaller, {}},
        // A label deleted in the editor is gone, though the file on disk still has it.
        {"OwnLabelDeletedInTheEditor",
         caller,
         "[@main]\r\n#ACT\r\nGOTO @old\r\n#CALL [sub\\b.txt] @entry\r\n[@fromcaller]\r\n",
         {"undefined-label@2"}},
        // A label the caller's button needs, renamed in the called file's editor, is still the
        // caller's: nothing to report there; the renamed entry is unused and the call's label gone.
        {"CalledFilesEntryRenamed", called, "[@entry2]\r\n#SAY\r\n<ok/@fromcaller>\r\n", {"unused-label@0"}},
        {"CallToAFileThatIsNot",
         caller,
         std::string(kCaller) + "#CALL [sub\\gone.txt] @x\r\n",
         {"missing-file@6"}},
    };
    for (const Row& row : rows) {
        const ScriptModel live(row.liveText);
        const auto scope = tree.editingScope(row.script);
        ASSERT_NE(scope, nullptr) << row.name;
        EXPECT_EQ(codesOf(diagnoseScript(live, *scope)), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace ms
