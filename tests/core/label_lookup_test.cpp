// What a place of a script names, where a label is defined, and every place naming it: the
// lookups behind go to definition, references and rename.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/label_lookup.h"

namespace {

using ms::LabelTarget;
using Kind = LabelTarget::Kind;

// GBK 测试 (a label's text)
#define TEST_CN "\xb2\xe2\xca\xd4"

const char* const kScript = "[@main]\r\n"                      // 0
                            "#ACT\r\n"                         // 1
                            "GOTO @Shop\r\n"                   // 2
                            "#CALL [\\sub\\a.txt] @inner\r\n"  // 3
                            "  [@shop]  \r\n"                  // 4
                            "#SAY\r\n"                         // 5
    TEST_CN "<buy/@SHOP> <back/@main>\r\n"                     // 6
                            "[@" TEST_CN "]\r\n"               // 7
                            "#ACT\r\n"                         // 8
                            "GOTO @" TEST_CN "\r\n";           // 9

TEST(LabelLookup, TargetAtEachKindOfPlace) {
    const ms::ScriptModel model(kScript);
    struct Row {
        const char* name;
        int line, offset;
        Kind kind;
        const char* key;
        const char* path;
        bool definition;
    };
    const Row rows[] = {
        {"goto reference, start of @", 2, 5, Kind::Label, "@SHOP", "", false},
        {"goto reference, end of name", 2, 10, Kind::Label, "@SHOP", "", false},
        {"command word is nothing", 2, 1, Kind::None, "", "", false},
        {"call's label leads to the file", 3, 22, Kind::File, "@INNER", "\\sub\\a.txt", false},
        {"call's path leads to the file", 3, 9, Kind::File, "@INNER", "\\sub\\a.txt", false},
        {"definition with blanks", 4, 4, Kind::Label, "@SHOP", "", true},
        {"button target", 6, 13, Kind::Label, "@SHOP", "", false},
        {"button caption is nothing", 6, 6, Kind::None, "", "", false},
        {"double-byte label", 9, 7, Kind::Label, "@" TEST_CN, "", false},
        {"out of range line", 40, 0, Kind::None, "", "", false},
    };
    for (const Row& r : rows) {
        const LabelTarget t = ms::labelTargetAt(model, r.line, r.offset);
        EXPECT_EQ(t.kind, r.kind) << r.name;
        EXPECT_EQ(t.key, r.key) << r.name;
        EXPECT_EQ(t.path, r.path) << r.name;
        EXPECT_EQ(t.definition, r.definition) << r.name;
    }
}

// labelDefinitionLine gives -1 for a label defined only in another file and for an empty key.
TEST(LabelLookup, DefinitionsAndPlaces) {
    const ms::ScriptModel model(kScript);
    EXPECT_EQ(ms::labelDefinitionLine(model, "@SHOP"), 4);
    EXPECT_EQ(ms::labelDefinitionLine(model, "@" TEST_CN), 7);
    EXPECT_EQ(ms::labelDefinitionLine(model, "@INNER"), -1);  // lives in the called file
    EXPECT_EQ(ms::labelDefinitionLine(model, ""), -1);

    const std::vector<ms::LabelPlace> places = ms::labelPlaces(model, "@SHOP");
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].span.line, 2);
    EXPECT_EQ(places[0].span.offset, 5);
    EXPECT_EQ(places[0].span.length, 5);
    EXPECT_FALSE(places[0].definition);
    // "  [@shop]  ": the name alone, blanks and brackets left out.
    EXPECT_EQ(places[1].span.line, 4);
    EXPECT_EQ(places[1].span.offset, 3);
    EXPECT_EQ(places[1].span.length, 5);
    EXPECT_TRUE(places[1].definition);
    EXPECT_EQ(places[2].span.line, 6);
    EXPECT_TRUE(ms::labelPlaces(model, "@INNER").empty());
    EXPECT_TRUE(ms::labelPlaces(model, "@NONE").empty());
}

}  // namespace

#include "script/label_references.h"
#include "temp_dir.h"

namespace {

// b.txt is named by two spellings, sub\B.TXT and \Sub\b.txt, and both resolve to
// QuestDiary/Sub/b.txt. Only a-3 names b's @entry, once in the #CALL and once in its GOTO, because
// it defines no @entry of its own. In "#CALL [sub\B.TXT] @entry", the six bytes of "#CALL " and
// the eleven of the bracket, plus one blank, put the '@' at 18.
TEST(LabelReferences, CallersAndJoinedScriptsNameTheLabel) {
    ms::test::TempDir dir;
    // b.txt is called by a-3 (with @entry) and by c-3 (with @other); a-3 also jumps to @entry
    // through the shared labels, while c-3 defines its own @entry and so names its own.
    dir.write("Envir/Market_Def/a-3.txt", "[@main]\r\n#ACT\r\n#CALL [sub\\B.TXT] @entry\r\nGOTO @entry\r\n");
    dir.write("Envir/Market_Def/c-3.txt",
              "[@main]\r\n#CALL [\\Sub\\b.txt] @other\r\nGOTO @entry\r\n[@entry]\r\n#ACT\r\nGOTO @main\r\n");
    dir.write("Envir/Market_Def/d-3.txt", "[@main]\r\n#ACT\r\nGOTO @entry\r\n");  // not joined
    dir.write("Envir/QuestDiary/Sub/b.txt", "[@entry]\r\n#ACT\r\nBREAK\r\n[@other]\r\n");
    ms::TreeIndex tree;
    tree.build(dir.file("Envir"));
    const int b = tree.findScript(dir.file("Envir/QuestDiary/Sub/b.txt"));
    ASSERT_GE(b, 0);
    const std::vector<ms::TreePlace> places = ms::callerPlaces(tree, b, "@ENTRY");
    ASSERT_EQ(places.size(), 2u);
    for (const ms::TreePlace& p : places)
        EXPECT_EQ(tree.scripts()[static_cast<size_t>(p.script)].relative, "Market_Def/a-3.txt");
    EXPECT_EQ(places[0].place.span.line, 2);  // the #CALL's "@entry"
    EXPECT_EQ(places[0].place.span.offset, 18);
    EXPECT_EQ(places[0].place.span.length, 6);
    EXPECT_EQ(places[1].place.span.line, 3);  // GOTO @entry
    EXPECT_EQ(places[1].place.span.offset, 5);
    EXPECT_EQ(ms::callerPlaces(tree, b, "@OTHER").size(), 1u);
    // An empty label or a script index of -1 gives no places.
    EXPECT_TRUE(ms::callerPlaces(tree, b, "").empty());
    EXPECT_TRUE(ms::callerPlaces(tree, -1, "@ENTRY").empty());
}

}  // namespace
