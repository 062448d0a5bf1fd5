// The script model and its diagnostics on small scripts cut from real server trees (GBK bytes
// written out), and the incremental update checked against a fresh parse.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "script/line_parsers.h"
#include "script/script_converter.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace {

using ms::Diagnostic;
using ms::ScriptModel;

// 关闭 返回 金条 给物品
#define CLOSE_ "\xb9\xd8\xb1\xd5"
// Each macro is spliced into the scripts by adjacent string literals, so the tests feed the model
// raw GBK bytes, as a server file holds them.
#define BACK_ "\xb7\xb5\xbb\xd8"
#define GOLDBAR_ "\xbd\xf0\xcc\xf5"
#define GIVE_CN "\xb8\xf8\xce\xef\xc6\xb7"

// These are the commands the cases below use. The two numbers after CHECKLEVEL make a bare
// checklevel an argument-count problem while one argument passes. The commands that take labels
// (MESSAGEBOX, QUERYMSG, MESSAGEBOXA, HCALL, GROUPMOVE, GROUPMAPMOVE, GMEXECUTE) are listed so
// that their label handling applies.
ms::CommandCatalog testCatalog() {
    ms::CommandCatalog c;
    c.add("GIVE", GIVE_CN, ms::CommandKind::Action);
    c.add("TAKE", "", ms::CommandKind::Action);
    c.add("GOTO", "", ms::CommandKind::Action);
    c.add("BREAK", "", ms::CommandKind::Action);
    c.add("MOV", "", ms::CommandKind::Action);
    c.add("CHECKITEM", "", ms::CommandKind::Condition);
    c.add("CHECKGOLD", "", ms::CommandKind::Condition);
    c.add("CHECKLEVEL", "", ms::CommandKind::Condition, 1, 1);
    c.add("EQUAL", "", ms::CommandKind::Condition);
    c.add("RANDOM", "", ms::CommandKind::Both);
    c.add("MESSAGEBOX", "", ms::CommandKind::Action);
    c.add("QUERYMSG", "", ms::CommandKind::Action);
    c.add("GMEXECUTE", "", ms::CommandKind::Action);
    c.add("MESSAGEBOXA", "", ms::CommandKind::Action);
    c.add("HCALL", "", ms::CommandKind::Action);
    c.add("GROUPMOVE", "", ms::CommandKind::Action);
    c.add("GROUPMAPMOVE", "", ms::CommandKind::Action);
    return c;
}

// Stands in for the files around a script. elsewhere holds label keys that other files define, and
// missingFiles holds the call paths that do not exist. global turns unused-label reports off, and
// blocks makes the checks read braced blocks as separate scopes.
class FakeScope : public ms::LabelScope {
public:
    std::set<std::string> elsewhere, missingFiles;
    bool global = false;
    bool blocks = false;
    bool blockScoped() const override { return blocks; }
    bool defines(std::string_view key) const override { return elsewhere.count(std::string(key)) > 0; }
    // A missing path returns at once and leaves hasLabel untouched. Any other path counts as
    // present, and its label counts as found only when it equals @PRESENT exactly. The script in
    // CallsAskTheScope writes @present and passes, so call labels reach the scope upper-cased.
    Target callTarget(const ms::FileCall& call, bool* hasLabel) const override {
        if (missingFiles.count(call.path)) return Target::Missing;
        *hasLabel = call.label == "@PRESENT";
        return Target::Present;
    }
    bool reportUnused() const override { return !global; }
};

// Each call builds a fresh model, and one catalog is shared by all calls. The default scope knows
// no other files, finds every called file and reports unused labels.
std::vector<Diagnostic> check(const std::string& script, const ms::LabelScope& scope = FakeScope()) {
    static const ms::CommandCatalog catalog = testCatalog();
    ScriptModel model(script);
    return ms::diagnoseScript(model, scope, &catalog);
}

// Writes one line:column code row per problem, in the order they are reported, so an empty string
// means no problems. Both numbers start at 0: goto @MIAN on the third line of UndefinedGoto gives
// 2:5, the @ after the five characters of "goto ".
std::string listing(const std::vector<Diagnostic>& ds) {
    std::string out;
    for (const Diagnostic& d : ds)
        out += std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code + "\n";
    return out;
}

// A clean NPC script in the shape of the real ones: shop header, @main with #IF/#ACT/#ELSEACT,
// dialog with buttons, an input label, a shop label the engine serves, comments, colour tags.
const std::string kClean =
    "(@buy @sell @@sendmsg)\r\n%100\r\n+0\r\n\r\n"
    ";comment\r\n"
    "[@main]\r\n"
    "#IF\r\n"
    "checkitem " GOLDBAR_ " 1\r\n"
    "H.checklevel 10\r\n"
    "#ACT\r\n"
    "take " GOLDBAR_ " 1\r\n"
    "mov S1 <$USERNAME>\r\n"
    "goto @next\r\n"
    "#ELSEACT\r\n"
    "break\r\n"
    "\r\n"
    "[@next]\r\n"
    "{<$SELFNAME>=FCO=251}: <$USERNAME>\\ \\\r\n"
    "<" BACK_ "/@main> <" CLOSE_ "/@exit> <\xc2\xf2/@buy> <\xca\xe4\xc8\xeb/@@input>\\\r\n"
    "<Text:a:1:2/AUTOCOLOR=250>\r\n"
    "[@@input]\r\n"
    "#IF\r\n"
    "random 2\r\n"
    "#SAY\r\n"
    "ok\r\n";

// The button to @buy has no [@buy] segment and still gives no undefined-label, and no segment here
// is reported as unused.
TEST(ScriptModel, CleanScriptHasNoProblems) { EXPECT_EQ(listing(check(kClean)), ""); }

// name becomes the test's name through the lambda passed at instantiation; expected is the listing
// text, which is empty for a script with no problem.
struct ProblemCase {
    const char* name;
    std::string script;
    std::string expected;  // "line:column code" lines
};

class ScriptProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ScriptProblems, Found) { EXPECT_EQ(listing(check(GetParam().script)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Codes, ScriptProblems,
    ::testing::Values(
        ProblemCase{"UndefinedButtonTarget",
                    "[@main]\r\n#IF\r\ncheckitem " GOLDBAR_ " 1\r\n#SAY\r\n<" BACK_ "/@mian>\r\n",
                    "4:4 undefined-label\n"},
        ProblemCase{"UndefinedGoto", "[@main]\r\n#ACT\r\ngoto @MIAN\r\n", "2:5 undefined-label\n"},
        ProblemCase{"LabelsIgnoreCase", "[@main]\r\n#ACT\r\ngoto @Next\r\n[@NEXT]\r\nok\r\n", ""},
        ProblemCase{"DuplicateLabel", "[@main]\r\n#ACT\r\ngoto @a\r\n[@a]\r\nx\r\n [@A]\r\ny\r\n",
                    "3:0 duplicate-label\n5:1 duplicate-label\n"},
        ProblemCase{"EmptyCondition", "[@main]\r\n#IF\r\ncheckgold 100\r\n\r\n#IF\r\n#SAY\r\nok\r\n",
                    "1:0 empty-condition\n"},
        ProblemCase{"IndentedMarkersCount", "[@main]\r\n  #IF\r\ncheckgold 100\r\n\t#ACT\r\nbreak\r\n", ""},
        ProblemCase{"UnclosedTag", "[@main]\r\n" CLOSE_ "<" BACK_ "/@main\r\n", "1:2 unbalanced-tag\n"},
        ProblemCase{"ButtonWithoutTarget", "[@main]\r\n<" CLOSE_ "/>\r\n", "1:0 unbalanced-tag\n"},
        ProblemCase{"AWebAddressIsNoButton", "[@main]\r\ngo to <http://example.cn/> now\r\n", ""},
        ProblemCase{"UnknownCommand", "[@main]\r\n#ACT\r\nGIVEE x 1\r\n", "2:0 unknown-command\n"},
        ProblemCase{"ChineseNameIsKnown", "[@main]\r\n#ACT\r\n" GIVE_CN " x 1\r\n", ""},
        ProblemCase{"ActionInCondition", "[@main]\r\n#IF\r\ngive x 1\r\n#ACT\r\nbreak\r\n",
                    "2:0 wrong-section\n"},
        ProblemCase{"ConditionInAction", "[@main]\r\n#IF\r\n#ACT\r\n  checkgold 1\r\n",
                    "3:2 wrong-section\n"},
        ProblemCase{"ArgumentCount", "[@main]\r\n#IF\r\nNOT checklevel\r\n#SAY\r\nx\r\n",
                    "2:4 argument-count\n"},
        ProblemCase{"UnusedLabel", "[@main]\r\nhi\r\n[@orphan]\r\nhi\r\n", "2:0 unused-label\n"},
        ProblemCase{
            "EngineLabelsAreNotUnused",
            "[@main]\r\nx\r\n[@StdModeFunc12]\r\n[@OnTimer3]\r\n[@PlayLevelUpEx30]\r\n[@@ask]\r\n[@buy]\r\n",
            ""},
        ProblemCase{"LoneCrEndsLines", "[@main]\rhi\r<" BACK_ "/@nowhere>\r", "2:4 undefined-label\n"},
        ProblemCase{"LoneLfEndsLines", "[@main]\nhi\n<" BACK_ "/@nowhere>", "2:4 undefined-label\n"},
        ProblemCase{"CallWithoutPath", "[@main]\r\n#CALL @x\r\n", "1:0 missing-file\n"},
        ProblemCase{"SuppressedNextLine",
                    "[@main]\r\n#ACT\r\n;mirscript-disable-next-line undefined-label\r\ngoto "
                    "@nowhere\r\ngoto @gone\r\n",
                    "4:5 undefined-label\n"},
        ProblemCase{"SuppressedOtherCodeOnly",
                    "[@main]\r\n#ACT\r\n;mirscript-disable-next-line unknown-command\r\ngoto @nowhere\r\n",
                    "3:5 undefined-label\n"},
        ProblemCase{"SuppressedFile",
                    "[@main]\r\n#ACT\r\ngoto @nowhere\r\n;MirScript-Disable undefined-label\r\n", ""}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The forms the engines accept and a textbook reading of the language took for errors.
INSTANTIATE_TEST_SUITE_P(
    EngineForms, ScriptProblems,
    ::testing::Values(
        ProblemCase{"ParametersAfterAmpersand", "[@main]\r\n#ACT\r\ngoto @next&1&2\r\n[@next]\r\nx\r\n", ""},
        ProblemCase{"ParametersInParentheses", "[@main]\r\n<a/@next(3,330,330)>\r\n[@next]\r\nx\r\n", ""},
        ProblemCase{"WholeNameWithParenthesesFirst", "[@main]\r\n<a/@x(1)> <b/@y(2)>\r\n[@x(1)]\r\n[@y]\r\n",
                    ""},
        ProblemCase{"UndefinedWithParameters", "[@main]\r\n#ACT\r\ngoto @gone&1\r\n",
                    "2:5 undefined-label\n"},
        ProblemCase{"ButtonTargetRunsToTheBracket", "[@main]\r\n<a/@go on, now>\r\n[@go on, now]\r\nx\r\n",
                    ""},
        ProblemCase{"StyleAfterTheTarget", "[@main]\r\n<Text:a:1:2/@next{FCOLOR=245}>\r\n[@next]\r\nx\r\n",
                    ""},
        ProblemCase{"TildeLabelHeadsASegment", "[@main]\r\nx\r\n[~@repair]\r\n#ACT\r\ngoto @nope\r\n",
                    "4:5 undefined-label\n"},
        ProblemCase{"NegatedCondition",
                    "[@main]\r\n#IF\r\n!checkgold 1\r\nH.!checkitem x 1\r\n#ACT\r\nbreak\r\n", ""},
        ProblemCase{"MarkersInAnyCase",
                    "[@main]\r\n#if\r\ncheckgold 1\r\n#Act\r\nbreak\r\n#elseSay\r\nno\r\n", ""},
        ProblemCase{"SlashLineIsAComment", "[@main]\r\n#ACT\r\n//givv x 1\r\n", ""},
        ProblemCase{"ButtonOverTwoLines", "[@main]\r\n#SAY\r\n<" BACK_ "/\r\n@next>\r\n[@next]\r\nx\r\n", ""},
        ProblemCase{"TagOverTwoLinesNamesAMissingLabel", "[@main]\r\n<" BACK_ "/\r\n@gone>\r\n",
                    "2:0 undefined-label\n"},
        ProblemCase{"TagNeverClosed", "[@main]\r\n<a\r\nb\r\n#ACT\r\nbreak\r\n", "1:0 unbalanced-tag\n"},
        ProblemCase{"NewTagBeforeTheClose", "[@main]\r\n<a/@main\r\n<b/@main>\r\n", "1:0 unbalanced-tag\n"},
        ProblemCase{"ColouredWordsGoNowhere", "[@main]\r\nrestores <600/@> points\r\n", ""},
        ProblemCase{"ButtonKeptInAVariable", "[@main]\r\n#ACT\r\nmov S1 <ok/@x>\r\n[@x]\r\ny\r\n", ""},
        ProblemCase{
            "VariableInsideAButton",
            "[@main]\r\n<img:1|<$STR(S1)>/@x> <a/@y>\r\n#ACT\r\nmov S2 <b|<$STR(S3)>/@y>\r\n[@x]\r\n[@y]\r\n",
            ""},
        ProblemCase{"VariablesInATagOverLines", "[@main]\r\n<t:a|<$STR(N1)>\r\n^b<$STR(N2)>/@x>\r\n[@x]\r\n",
                    ""},
        ProblemCase{"ParametersFromAVariable",
                    "[@main]\r\n#ACT\r\nmov S1 <i|/@pick(<$STR(S2)>,x)>\r\ngoto "
                    "@go&<$STR(S3)>\r\n[@pick]\r\n[@go]\r\n",
                    ""},
        ProblemCase{"LabelHeldInAVariable", "[@main]\r\n#ACT\r\ngoto @<$STR(S1)>\r\n", ""},
        ProblemCase{
            "MessageBoxNoNeedsNoLabel",
            "[@main]\r\n#ACT\r\nmessagebox sure? @yes @no\r\nmessagebox again? @yess @no\r\n[@yes]\r\nx\r\n",
            "3:18 undefined-label\n"},
        ProblemCase{"InputLabelGoesOnWithoutItsFirstAt", "[@main]\r\n<ask/@@name>\r\n[@name]\r\nx\r\n", ""},
        ProblemCase{"ManagerLabelsAreNotThisFiles", "[@main]\r\n#ACT\r\ngmexecute go @elsewhere\r\n", ""},
        // WolEngine ObjNpc.pas ActionOfhcall: g_ManageNPC.GotoLable(human, sParam2); the group
        // moves run their label in QManage in the trees that use one.
        ProblemCase{
            "CallsIntoTheManager",
            "[@main]\r\n#ACT\r\nHCALL <$STR(S1)> @m1\r\nGROUPMOVE T240 @m2\r\nGROUPMAPMOVE M1 2 3 @m3\r\n",
            ""},
        ProblemCase{"BracketLineOpensDialog", "[@main]\r\nx\r\n[$HERO]\r\n<a/@y>\r\n[@y]\r\nz\r\n", ""},
        ProblemCase{"CallOpensActions", "[@main]\r\n#IF\r\n#CALL [a.txt] @present\r\ngoto @main\r\n", ""},
        ProblemCase{"ItemEventFamilies", "[@main]\r\nx\r\n[@DropItem12]\r\ny\r\n[@BuyShopItem3]\r\nz\r\n",
                    ""},
        ProblemCase{
            "QueryEntersNumberedLabels",
            "[@main]\r\n#ACT\r\nquerymsg pick? @pick\r\n[@pick1]\r\nx\r\n[@pick12]\r\ny\r\n[@pick]\r\nz\r\n"
            "[@other1]\r\nw\r\n",
            "9:0 unused-label\n"},
        // WolEngine ObjNpc.pas GotoLable nMESSAGEBOXA -> ObjBase.pas messageA/ClientMessageA: the
        // first label is entered with the button's number, the second is kept and never entered.
        ProblemCase{"QueryBoxEntersNumberedLabels",
                    "[@main]\r\n#ACT\r\nMESSAGEBOXA pick? @pick @nope\r\n[@pick1]\r\nx\r\n[@pick2]\r\ny\r\n",
                    ""},
        ProblemCase{"CastleNumbers", "[@main]\r\n<a/@hireguardnow4> <b/@hirearchernow12>\r\n", ""}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// Columns here point at the path for a missing file and at the @ for a missing label. "#CALL [" is
// 7 characters, so NPC starts at column 7, and the third line's @absent comes after 18 characters.
// The path with the doubled backslash is not listed as missing, so #CALLX reaches the scope like
// #CALL, and only its label fails.
TEST(ScriptModel, CallsAskTheScope) {
    FakeScope scope;
    scope.missingFiles = {"NPC\\gone.txt"};
    const std::string script = "[@main]\r\n#CALL [NPC\\gone.txt] @x\r\n#CALL [ok.txt] @present\r\n"
                               "#CALLX [\\\\ok.txt] @absent\r\n";
    EXPECT_EQ(listing(check(script, scope)), "1:7 missing-file\n3:18 undefined-label\n");
}

TEST(ScriptModel, CalledBlocksAreScopesOfTheirOwn) {
    const std::string blocks =
        "[@a]\r\n{\r\n[@main]\r\nx\r\n}\r\n[@b]\r\n{\r\n[@main]\r\ny\r\n[@MAIN]\r\n}\r\n";
    FakeScope scope;
    scope.global = true;
    // A file read as a whole: three of @main.
    EXPECT_EQ(listing(check(blocks, scope)),
              "2:0 duplicate-label\n7:0 duplicate-label\n9:0 duplicate-label\n");
    // Read block by block, as a #CALL copies it: only the second block has two.
    scope.blocks = true;
    EXPECT_EQ(listing(check(blocks, scope)), "7:0 duplicate-label\n9:0 duplicate-label\n");
    // Two blocks of one name: a #CALL finds only the first.
    EXPECT_EQ(listing(check("[@a]\r\n{\r\nx\r\n}\r\n[@a]\r\n{\r\ny\r\n}\r\n", scope)),
              "0:0 duplicate-label\n4:0 duplicate-label\n");
}

TEST(ScriptModel, ALineOfManyButtonsCostsOneWalk) {
    // 100,000 buttons to missing labels on one line: columns are counted on, not from the start.
    std::string script = "[@main]\r\n";
    for (int i = 0; i < 100000; ++i) script += "<\xb7\xb5/@n>";
    const std::vector<Diagnostic> found = check(script);
    ASSERT_EQ(found.size(), 100000u);
    // Each button is six columns wide, the two bytes after < counting as one, and its @ is three
    // columns in. So the last of 100,000 buttons has its @ at 99999 * 6 + 3, and the span covers
    // @n, two columns.
    EXPECT_EQ(found.back().column, 99999 * 6 + 3);
    EXPECT_EQ(found.back().length, 2);
}

// The key is matched upper-cased, so @return finds @RETURN in the other file. Then, with global
// on, an unreferenced label is no longer reported.
TEST(ScriptModel, LabelsOfOtherFilesAndGlobalScripts) {
    FakeScope scope;
    scope.elsewhere = {"@RETURN"};
    EXPECT_EQ(listing(check("[@main]\r\n<" BACK_ "/@return>\r\n", scope)), "");
    scope.global = true;
    EXPECT_EQ(listing(check("[@main]\r\nx\r\n[@orphan]\r\ny\r\n", scope)), "");
}

TEST(ScriptModel, StructureOfARealSegment) {
    ScriptModel model(kClean);
    ASSERT_EQ(model.segmentCount(), 4);
    EXPECT_EQ(model.segment(1).key, "@MAIN");
    EXPECT_EQ(model.segmentFirstLine(1), 5);
    EXPECT_EQ(model.segment(3).key, "@@INPUT");
    // The command lines, read by the same reader the checks use.
    const ms::ScriptSegment& main = model.segment(1);
    std::vector<int> commands;
    for (int l = 0; l < main.lineCount; ++l)
        if (main.lines[static_cast<size_t>(l)].kind == ms::LineKind::Command) commands.push_back(l);
    // The six are checkitem, H.checklevel, take, mov, goto and break; the #IF, #ACT and #ELSEACT
    // markers are not Command lines.
    ASSERT_EQ(commands.size(), 6u);
    std::vector<ms::LineToken> tokens;
    const std::string_view checkLevel = main.line(commands[1]);
    ms::splitCommandLine(checkLevel, 0, tokens);
    // The word keeps the line's own spelling, lower case here, with the H before the dot split off
    // as the prefix; the 10 is its one argument.
    const ms::CommandWord word = ms::commandWord(checkLevel, tokens);
    EXPECT_EQ(word.name, "checklevel");
    EXPECT_EQ(word.prefix, "H");
    EXPECT_EQ(ms::commandArgumentCount(checkLevel, tokens, word), 1);
    // commands[3] is mov, which comes after #ACT, and commands[5] is break, which comes after
    // #ELSEACT.
    EXPECT_EQ(main.lines[static_cast<size_t>(commands[3])].section, ms::SectionKind::Act);
    EXPECT_EQ(main.lines[static_cast<size_t>(commands[5])].section, ms::SectionKind::ElseAct);
    std::vector<std::string> buttons;
    for (const ms::LabelRef& ref : model.segment(2).refs)
        if (ref.kind == ms::RefKind::Button) buttons.push_back(ref.key);
    // @next's buttons go to @main, @exit, @buy and @@input, in line order, and each key is
    // upper-cased.
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[3], "@@INPUT");
    // The model's line count agrees with the converter's count, and the text is kept byte for
    // byte.
    EXPECT_EQ(model.lineCount(), static_cast<int>(ms::countEditorLines(kClean)));
    EXPECT_EQ(model.text(), kClean);
}

// Random edits: after each one the incremental model must equal a model parsed from scratch.
const char* const kPieces[] = {"\r\n",
                               "\n",
                               "\r",
                               "[@",
                               "[@a]",
                               "[@b]\r\n",
                               "#IF\r\n",
                               "#ACT\r\n",
                               "#SAY\r\n",
                               "goto @a\r\n",
                               "<x/@b>",
                               "<",
                               ">",
                               "@",
                               " ",
                               "checkgold 1",
                               GOLDBAR_,
                               "\xb9",
                               "#CALL [x] @a",
                               ";mirscript-disable undefined-label\r\n",
                               "[@main]\r\n"};

// The lines of text as the editor counts them (CR LF, a lone LF and a lone CR each end one).
std::vector<std::string> editorLines(const std::string& text) {
    // Starts with one empty line, so empty text is one line and a final line end adds an empty
    // last line: a CR LF b CR c LF gives a, b, c and an empty fourth line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            lines.back() += text[i];
            continue;
        }
        // A CR followed by an LF ends one line, not two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
    }
    return lines;
}

// A lighter match than a field-by-field one: for each segment it compares only the text, first
// line, key and the counts of references and findings, then the whole problem list under a default
// FakeScope.
void expectSame(const ScriptModel& a, const ScriptModel& b) {
    ASSERT_EQ(a.text(), b.text());
    ASSERT_EQ(a.segmentCount(), b.segmentCount());
    ASSERT_EQ(a.lineCount(), b.lineCount());
    for (int i = 0; i < a.segmentCount(); ++i) {
        const ms::ScriptSegment& x = a.segment(i);
        const ms::ScriptSegment& y = b.segment(i);
        ASSERT_EQ(x.text, y.text) << "segment " << i;
        ASSERT_EQ(a.segmentFirstLine(i), b.segmentFirstLine(i));
        ASSERT_EQ(x.key, y.key);
        ASSERT_EQ(x.refs.size(), y.refs.size());
        ASSERT_EQ(x.findings.size(), y.findings.size());
    }
    FakeScope scope;
    static const ms::CommandCatalog catalog = testCatalog();
    ASSERT_EQ(ms::diagnoseScript(a, scope, &catalog), ms::diagnoseScript(b, scope, &catalog));
}

TEST(ScriptModel, IncrementalEditsMatchAFreshParse) {
    // The seed is fixed, with 40 rounds of 60 edits. After every edit the model is checked against
    // a fresh parse, and each line's text against editorLines, a split made without the model.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 40; ++round) {
        std::string start;
        for (int k = 0; k < 30; ++k) start += kPieces[rng() % std::size(kPieces)];
        ScriptModel model(start);
        std::string text = start;
        for (int step = 0; step < 60; ++step) {
            const size_t offset = text.empty() ? 0 : rng() % (text.size() + 1);
            const size_t removed = rng() % 3 == 0 ? rng() % 12 : 0;
            std::string inserted = rng() % 4 == 0 ? std::string() : kPieces[rng() % std::size(kPieces)];
            model.applyEdit(offset, removed, inserted);
            // The reference text clamps its offset and length the same way
            // OutOfRangeEditsAreClamped expects the model to.
            text.replace(std::min(offset, text.size()),
                         std::min(removed, text.size() - std::min(offset, text.size())), inserted);
            ScriptModel fresh(text);
            ASSERT_NO_FATAL_FAILURE(expectSame(model, fresh)) << "round " << round << " step " << step;
            const std::vector<std::string> lines = editorLines(text);
            ASSERT_EQ(model.lineCount(), static_cast<int>(lines.size()));
            for (size_t k = 0; k < lines.size(); ++k)
                ASSERT_EQ(model.lineText(static_cast<int>(k)), lines[k])
                    << "round " << round << " line " << k;
        }
    }
}

TEST(ScriptModel, AKeystrokeReparsesOnlyNearbySegments) {
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += "[@s" + std::to_string(i) + "]\r\n#ACT\r\ngoto @s" + std::to_string(i + 1) + "\r\n";
    ScriptModel model(big);
    // Per the comment below, segment 1000 starts at [@s999], so segment 0 is the empty part before
    // the first label. [@s999] plus its CR LF is 9 bytes, so 12 bytes in lands inside the #ACT
    // line, and typing there leaves every segment boundary where it was.
    const size_t middle = model.segmentStart(1000) + 12;
    ScriptModel::EditResult r = model.applyEdit(middle, 0, "x");
    EXPECT_LE(r.segmentCount, 2);
    EXPECT_FALSE(r.segmentsChanged);
    // Removing the [ ends the label @s999, and its lines join the segment before, so 2001 segments
    // become 2000.
    r = model.applyEdit(model.segmentStart(1000), 1, "");  // "[@s999]" stops being a label
    EXPECT_TRUE(r.segmentsChanged);
    EXPECT_EQ(model.segmentCount(), 2000);
}

TEST(ScriptModel, EditsNameTheLabelsWhoseStandingChanged) {
    ScriptModel model("[@main]\r\n#ACT\r\ngoto @a\r\n[@a]\r\nx\r\n");
    const size_t gotoAt = model.text().find("goto");
    // Typing inside the GOTO's target: @a loses its only reference, @ab is named nowhere.
    ScriptModel::EditResult r = model.applyEdit(gotoAt + 7, 0, "b");
    EXPECT_EQ(r.changedLabels, (std::vector<ms::GbkText>{"@A", "@AB"}));
    // Typing in dialog text changes no label.
    r = model.applyEdit(model.text().size() - 2, 0, "y");
    EXPECT_TRUE(r.changedLabels.empty());
}

TEST(ScriptModel, OutOfRangeEditsAreClamped) {
    ScriptModel model("[@main]\r\nx\r\n");
    // The offset past the end clamps to the end, and there is nothing there to remove, so y is
    // appended.
    model.applyEdit(1000, 5, "y");
    EXPECT_EQ(model.text(), "[@main]\r\nx\r\ny");
    // From offset 3, everything to the end goes, however large the count.
    model.applyEdit(3, 1000, "");
    EXPECT_EQ(model.text(), "[@m");
    model.applyEdit(0, 3, "");
    EXPECT_EQ(model.text(), "");
    // Empty text still has one line.
    EXPECT_EQ(model.lineCount(), 1);
}

}  // namespace

namespace {

TEST(ScriptModel, ArgumentCountsComeFromRecordSignatures) {
    ms::CommandRecord give;
    give.keyword = "GIVE";
    give.kind = "action";
    // The signature has three fields, the last in square brackets, so give takes two or three
    // arguments: give x is one short, and give x 1 2 3 is one over.
    give.signature = "\xce\xef\xc6\xb7:item \xca\xfd\xc1\xbf:number [\xb7\xb6\xce\xa7:number]";
    ms::CommandRecord take;  // no signature: any number of arguments
    take.keyword = "TAKE";
    take.kind = "action";
    ms::CommandCatalog catalog;
    catalog.addRecords({give, take});
    // A note after ';' is no argument: not one too many, and not the one that is needed.
    ScriptModel model(
        "[@main]\r\n#ACT\r\ngive x\r\ngive x 1 2\r\ngive x 1 2 3\r\ntake\r\ngive x 1 ;a b c\r\ngive ;x\r\n");
    EXPECT_EQ(listing(ms::diagnoseScript(model, FakeScope(), &catalog)),
              "2:0 argument-count\n4:0 argument-count\n7:0 argument-count\n");
}

}  // namespace
