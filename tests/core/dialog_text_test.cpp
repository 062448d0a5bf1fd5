/*
 * Tests cutDialogText and lineEndLength. cutDialogText keeps a dialog's text up to a line that
 * starts with the next [@ label or a # section marker; markers match in any case and may follow
 * blanks, #CALL lines are not cut, and a marker in the middle of a line is only text.
 * lineEndLength gives the byte length of the line end at an offset.
 */
#include <gtest/gtest.h>

#include "preview/dialog_text.h"

namespace {

TEST(DialogText, CutsAtTheNextLabelOrSection) {
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"no marker keeps all", "\xc4\xe3\xba\xc3\\\r\n<\xc8\xb7\xb6\xa8/@main>\r\n",
         "\xc4\xe3\xba\xc3\\\r\n<\xc8\xb7\xb6\xa8/@main>\r\n"},
        {"next label", "hello\\\r\n\r\n[@next]\r\n#SAY\r\n", "hello\\\r\n\r\n"},
        {"else say", "yes\\\r\n#ELSESAY\r\nno\r\n", "yes\\\r\n"},
        {"lower-case act", "text\r\n#act\r\ngoto\r\n", "text\r\n"},
        {"earliest of several", "a\r\n#if b\r\n[@c", "a\r\n"},
        {"marker inside a line is text", "a#if b[@c", "a#if b[@c"},
        {"indented marker", "a\r\n  #Act\r\n", "a\r\n  "},
        {"lone CR line end", "a\r#SAY\rb", "a\r"},
        {"call stays", "#CALL [\\q.txt] @x\r\nsay\r\n", "#CALL [\\q.txt] @x\r\nsay\r\n"},
        {"marker first gives empty", "#SAY\r\nx", ""},
        // 0xA3 0x23 is one double-byte character; its second byte is no "#".
        {"second byte of a character", "\xa3#SAY", "\xa3#SAY"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(ms::cutDialogText(row.in), row.out) << row.name;
}

TEST(DialogText, LineEndLength) {
    // CRLF counts 2, a lone LF or CR counts 1, and no line end, or an offset past the text, counts
    // 0.
    EXPECT_EQ(ms::lineEndLength("a\r\nb", 1), 2);
    EXPECT_EQ(ms::lineEndLength("a\nb", 1), 1);
    EXPECT_EQ(ms::lineEndLength("a\rb", 1), 1);
    EXPECT_EQ(ms::lineEndLength("ab", 1), 0);
    EXPECT_EQ(ms::lineEndLength("a", 1), 0);
    EXPECT_EQ(ms::lineEndLength("a", 7), 0);
}

}  // namespace
