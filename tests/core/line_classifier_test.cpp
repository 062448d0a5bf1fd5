// The one reader of script lines that the model, the converter, the highlighter, the preview and
// the refresh pass share: one row per way a real script writes a line.
#include <gtest/gtest.h>

#include <string>

#include "script/line_classifier.h"

namespace {

using ms::LineClass;

TEST(LineClassifier, ReadsLinesAsTheEnginesDo) {
    struct Row {
        const char* line;
        LineClass kind;
        size_t begin, end;  // trimmed bounds
    } rows[] = {
        {"", LineClass::Blank, 0, 0},
        {" \t\xa1\xa1 ", LineClass::Blank, 5, 5},
        {";comment", LineClass::Comment, 0, 8},
        {"  //note", LineClass::Comment, 2, 8},
        {"[@main]", LineClass::Label, 0, 7},
        {"\t[@main] TRUE ", LineClass::Label, 1, 13},
        {"[~@repair]", LineClass::Label, 0, 10},
        {"[@@input]", LineClass::Label, 0, 9},
        {"[goods]", LineClass::Header, 0, 7},
        {"[$HERO]", LineClass::Header, 0, 7},
        {"#IF", LineClass::If, 0, 3},
        {"#if", LineClass::If, 0, 3},
        {"  #If ;why", LineClass::If, 2, 10},
        {"#ACT", LineClass::Act, 0, 4},
        {"\t#act", LineClass::Act, 1, 5},
        {"#Say", LineClass::Say, 0, 4},
        {"#SAY;x", LineClass::Say, 0, 6},
        {"#ELSEACT", LineClass::ElseAct, 0, 8},
        {"#elsesay", LineClass::ElseSay, 0, 8},
        {"#OR", LineClass::Or, 0, 3},
        // Words that only start like a marker are no marker.
        {"#SAYS", LineClass::Directive, 0, 5},
        {"#IFX", LineClass::Directive, 0, 4},
        {"#CALL [\\a.txt] @x", LineClass::Call, 0, 17},
        {"#callx [a.txt] @x", LineClass::Call, 0, 17},
        {"#INCLUDE [x.txt]", LineClass::Include, 0, 16},
        {"#SETHOME @start", LineClass::Directive, 0, 15},
        {"#AutoRun NPC SEC 10 @x", LineClass::Directive, 0, 22},
        {"{", LineClass::OpenBrace, 0, 1},
        {"{Quest 1}", LineClass::OpenBrace, 0, 9},
        {" } ", LineClass::CloseBrace, 1, 2},
        {"checkgold 100", LineClass::Other, 0, 13},
        {"<ok/@main>\\", LineClass::Other, 0, 11},
        // A trailing A1 A1 is a full-width space only where a character starts.
        {"x\xa1\xa1", LineClass::Other, 0, 1},
        {"\xb0\xa1\xa1", LineClass::Other, 0, 3},
    };
    for (const Row& row : rows) {
        const ms::ClassifiedLine c = ms::classifyLine(row.line);
        EXPECT_EQ(c.kind, row.kind) << row.line;
        EXPECT_EQ(c.begin, row.begin) << row.line;
        EXPECT_EQ(c.end, row.end) << row.line;
    }
}

}  // namespace
