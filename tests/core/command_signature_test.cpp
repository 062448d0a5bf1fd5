/*
 * Tests the command signature helpers. parseSignature turns a parameter list of name:type items,
 * with optional [..] brackets and a trailing ..., into a known flag, minimum and maximum argument
 * counts and typed parameters. formatSignature writes that list back out. argumentAtCaret and
 * parameterOfArgument map a caret in a command line to an argument and then to a parameter.
 * helpText and helpTextAtCaret build GBK help from a CommandRecord's signature. Names are GBK
 * bytes, so some rows check that a multi-byte character is never split on a byte that looks like a
 * separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/command_signature.h"
#include "commands/command_table.h"
#include "editing/command_help.h"

using namespace ms;

namespace {
// GBK: 物品 (item), 数量 (count), 范围 (range).
const std::string kItem = "\xce\xef\xc6\xb7";
const std::string kCount = "\xca\xfd\xc1\xbf";
const std::string kRange = "\xb7\xb6\xce\xa7";
}  // namespace

TEST(CommandSignature, ReadsCountsAndTypes) {
    // One parsing row. known says whether the text is accepted, min and max are the argument
    // counts, and parameters is the number of parsed parameters; every rejected row expects all
    // three to be zero.
    struct Case {
        const char* name;
        std::string text;
        bool known;
        int min, max;
        size_t parameters;
    } cases[] = {
        {"empty is unknown", "", false, 0, 0, 0},
        {"dash is no parameters", " - ", true, 0, 0, 0},
        {"two required", kItem + ":item " + kCount + ":number", true, 2, 2, 2},
        {"optional tail", kItem + ":item [" + kCount + ":number] [" + kRange + ":number]", true, 1, 3, 3},
        {"repeating tail", kItem + ":text...", true, 1, kUnboundedCount, 1},
        {"optional repeating tail", "a:map [b:text...]", true, 1, kUnboundedCount, 2},
        {"tabs and double spaces", "a:map\t\t b:label", true, 2, 2, 2},
        // A name whose GBK trail byte is "]" (0x5D) or "[" (0x5B) is still one name.
        {"trail byte like a bracket", "\xb1\x5d:text", true, 1, 1, 1},
        {"no type", kItem, false, 0, 0, 0},
        {"unknown type", "a:integer", false, 0, 0, 0},
        {"empty name", ":number", false, 0, 0, 0},
        {"required after optional", "[a:number] b:number", false, 0, 0, 0},
        {"repeat not last", "a:text... b:number", false, 0, 0, 0},
        {"open bracket only", "[a:number", false, 0, 0, 0},
        {"bracket in name", "a]b:number", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        CommandSignature sig = parseSignature(c.text, &error);
        EXPECT_EQ(sig.known, c.known);
        // A rejected text must come with a message, except the empty text, which is unknown
        // without complaint; accepted text leaves error empty.
        EXPECT_EQ(error.empty(), c.known || c.text.empty()) << error;
        EXPECT_EQ(sig.minCount, c.min);
        EXPECT_EQ(sig.maxCount, c.max);
        EXPECT_EQ(sig.parameters.size(), c.parameters);
        // Round trip: formatting an accepted signature and parsing the result again must keep the
        // parameter count. For example, the tabs-and-double-spaces row parses back to two
        // parameters.
        if (c.known) EXPECT_EQ(parseSignature(formatSignature(sig)).parameters.size(), c.parameters);
    }
    CommandSignature sig = parseSignature(kItem + ":item [" + kCount + ":number...]");
    EXPECT_EQ(formatSignature(sig), kItem + ":item [" + kCount + ":number...]");
    EXPECT_EQ(sig.parameters[0].type, ParameterType::Item);
    EXPECT_TRUE(sig.parameters[1].optional && sig.parameters[1].repeats);
}

TEST(CommandSignature, FindsTheArgumentAndParameterAtTheCaret) {
    // caret is a byte offset into line. argument is the zero-based index of the argument after the
    // command word, or -1 when the caret is in or at the end of the command word or the line is
    // empty.
    struct Case {
        const char* name;
        std::string line;
        size_t caret;
        int argument;
    } cases[] = {
        {"empty line", "", 0, -1},
        {"in the command word", "GIVE a 1", 2, -1},
        {"end of the command word", "GIVE a 1", 4, -1},
        {"after the space", "GIVE a 1", 5, 0},
        {"inside the second", "GIVE abc 12", 10, 1},
        {"after the last argument's space", "GIVE a 1 ", 9, 2},
        {"leading blanks", "  \tGIVE a", 8, 0},
        {"leading full-width blank", "\xa1\xa1GIVE a", 7, 0},
        {"Chinese argument", "GIVE " + kItem + " 1", 9, 0},
        {"caret past the end", "GIVE a", 40, 0},
        {"tab separated", "GIVE\ta\tb", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(argumentAtCaret(c.line, c.caret), c.argument);
    }
    // fixed has two parameters, so argument 2 maps to none. In repeating, the last parameter is
    // text..., so any later argument, such as 7, maps to parameter 1. A default signature and a
    // negative index both give -1.
    CommandSignature fixed = parseSignature("a:item [b:number]");
    CommandSignature repeating = parseSignature("a:map b:text...");
    EXPECT_EQ(parameterOfArgument(fixed, 1), 1);
    EXPECT_EQ(parameterOfArgument(fixed, 2), -1);
    EXPECT_EQ(parameterOfArgument(fixed, -1), -1);
    EXPECT_EQ(parameterOfArgument(repeating, 7), 1);
    EXPECT_EQ(parameterOfArgument(CommandSignature{}, 0), -1);
}

TEST(CommandSignature, HelpShowsTheUsageAndTheParameterAtTheCaret) {
    CommandRecord give{"GWP", "GIVE", "\xb8\xf8\xce\xef\xc6\xb7", "x"};
    give.signature = kItem + ":item [" + kCount + ":number]";
    const std::string usage = "\r\n\xd3\xc3\xb7\xa8:GIVE " + kItem + "(\xce\xef\xc6\xb7) [" + kCount +
                              "(\xca\xfd\xd7\xd6)]";  // 用法:GIVE 物品(物品) [数量(数字)]
    EXPECT_NE(helpText(give).find(usage), std::string::npos);

    const std::string line = "GIVE " + kItem + " 5 9";
    const std::string current = "\r\n\xb5\xb1\xc7\xb0\xb2\xce\xca\xfd:";  // 当前参数:
    // On the second argument the usage marks it and the caret line names it as optional.
    GbkText second = helpTextAtCaret(give, line, 11);
    // Caret 11 sits just after "5". "GIVE " is 5 bytes and the GBK item name is 4, so the space is
    // byte 9 and "5" is byte 10; that makes this argument index 1, the bracketed count.
    EXPECT_NE(second.find("\xa1\xbe[" + kCount), std::string::npos) << second;
    EXPECT_NE(second.find(current +
                          "\xb5\xda"
                          "2\xb8\xf6 " +
                          kCount),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("\xbf\xc9\xca\xa1\xc2\xd4"), std::string::npos);  // 可省略
    // A third argument is beyond the command's two.
    GbkText surplus = helpTextAtCaret(give, line, line.size());
    EXPECT_NE(surplus.find(current + "\xb6\xe0\xd3\xe0"), std::string::npos) << surplus;  // 多余
    // With no parameter under the caret, the marker bytes found at the second argument must not
    // appear.
    EXPECT_EQ(surplus.find("\xa1\xbe"), std::string::npos);
    // On the command word, or for a record without a signature, it is the plain help.
    EXPECT_EQ(helpTextAtCaret(give, line, 2), helpText(give));
    CommandRecord plain{"GWP", "GIVE", "\xb8\xf8\xce\xef\xc6\xb7", "x"};
    // A record whose signature was never set gets the plain help, and that help has no usage line
    // at all.
    EXPECT_EQ(helpTextAtCaret(plain, line, 11), helpText(plain));
    EXPECT_EQ(helpText(plain).find("\xd3\xc3\xb7\xa8:"), std::string::npos);
}
