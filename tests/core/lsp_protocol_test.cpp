// The language server as a client sees it: each case sends messages to a server opened on a small
// tree and compares every message it answers with, byte for byte. "$ROOT" in a message stands for
// the tree's URI, which changes from run to run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "lsp/lsp_framing.h"
#include "lsp/lsp_server.h"
#include "lsp/lsp_text.h"
#include "script/command_catalog.h"
#include "temp_dir.h"

namespace ms {
namespace {

// A shop NPC with a dialog, a call into QuestDiary, a label nobody defines and an untidy line.
const char* const kScript = "[@main]\r\n"
                            "#IF\r\n"
                            "checkgold   100\r\n"
                            "#ACT\r\n"
                            "goto @next\r\n"
                            "goto @missing\r\n"
                            "#CALL [\\call.txt] @inner\r\n"
                            "#SAY\r\n"
                            "你好 <去/@next>\r\n"
                            "[@next]\r\n"
                            "#ACT\r\n"
                            "给予 金条 1\r\n";
const char* const kCalled = "[@inner]\r\n"
                            "{\r\n"
                            "#ACT\r\n"
                            "goto @next\r\n"
                            "}\r\n";

// Variables set in one file and used in another, and a map whose line MapInfo.txt holds.
const char* const kVariables = "[@积分]\r\n"
                               "#ACT\r\n"
                               "VAR Integer HUMAN 积分\r\n"
                               "CALCVAR HUMAN 积分 + 1\r\n"
                               "MOV S12 5\r\n";
const char* const kUser = "[@main]\r\n"
                          "#SAY\r\n"
                          "积分 <$HUMAN(积分)> 编号 <$STR(S12)> 空 <$STR(S40)>\r\n"
                          "#ACT\r\n"
                          "MAPMOVE 3 100 100\r\n"
                          "MAPMOVE 9 100 100\r\n";
// The map header for map 3 is at line index 1. The definition answer therefore points there with
// an empty range at column 0, and the hover reports it as 第 2 行. The third line links map 0 at
// (100,100) to map 3 at (330,330), which the hover repeats as its 来自 line.
const char* const kMapInfo = "[0 比奇省]\r\n"
                             "[3 盟重省]\r\n"
                             "0 100 100 -> 3 330 330\r\n";

// Builds a five-record command table shared by every test. The strings go through toGbk, so the
// table holds GBK text. The expected answers show which field is which: the Hover case prints
// JCJB, 检查金币 and 数量 from the first record, and the MAPMOVE record's last field becomes the 用法 line
// and the 当前参数 line. MOV, VAR and CALCVAR are absent, which is why writing MOV into a.txt draws an
// unknown-command warning.
CommandTable sampleTable() {
    CommandTable table;
    // records() is assigned as a whole, so the table holds exactly these five records in this
    // order.
    table.records() = {
        {"JCJB", "CHECKGOLD", toGbk("检查金币"), toGbk("数量"), 3, "condition", ""},
        {"GY", "GIVE", toGbk("给予"), toGbk("物品 数量"), 9, "action", ""},
        {"JCDJ", "CHECKLEVEL", toGbk("检查等级"), "", 7, "condition", ""},
        {"TC", "GOTO", toGbk("跳转"), "", 1, "action", ""},
        {"DTYD", "MAPMOVE", toGbk("地图移动"), "", 0, "action", toGbk("地图号:map X:number Y:number")},
    };
    return table;
}

// Builds a temporary tree holding the five script files, works out the tree's file URI, and starts
// a server whose output callback appends each body to out. The server keeps a pointer to the
// table, and catalogFor captures it by reference, so the table must outlive the Session. The tests
// ensure this by declaring the table first. The callback captures this, so a Session has to stay
// where it was built.
struct Session {
    explicit Session(const CommandTable& table) {
        envir = tree.path() + "/Envir";
        // Files on disk are stored as GBK bytes through toGbk. The didOpen message, by contrast,
        // carries the same script as UTF-8 JSON text.
        tree.write("Envir/Market_Def/a.txt", toGbk(kScript));
        tree.write("Envir/QuestDiary/call.txt", toGbk(kCalled));
        tree.write("Envir/QuestDiary/vars.txt", toGbk(kVariables));
        tree.write("Envir/Market_Def/b.txt", toGbk(kUser));
        tree.write("Envir/MapInfo.txt", toGbk(kMapInfo));
        // With the error_code overload, weakly_canonical reports a failure through ec instead of
        // throwing.
        std::error_code ec;
        // weakly_canonical resolves symbolic links and dot segments in the temporary path before
        // the path is turned into the URI that replaces $ROOT.
        root = lsp::uriOfPath(
            genericUtf8FromPath(std::filesystem::weakly_canonical(pathFromUtf8(tree.path()), ec)));
        lsp::ServerSetup setup;
        setup.table = &table;
        setup.version = "test";
        // Both arguments are ignored, and each call builds a fresh catalog from the same table.
        setup.catalogFor = [&table](const std::string&, const CheckPolicy*) {
            return CommandCatalog::fromTable(table);
        };
        // Every message the server emits, whether a response or a notification, lands in out as
        // one JSON body without framing.
        server = std::make_unique<lsp::Server>(std::move(setup),
                                               [this](const std::string& body) { out.push_back(body); });
    }
    // Replaces every "$ROOT" (five characters) with root. The search starts from the beginning
    // again after each replacement. For example, "$ROOT/Envir/MapInfo.txt" becomes root followed
    // by "/Envir/MapInfo.txt".
    std::string expand(std::string text) const {
        for (size_t at; (at = text.find("$ROOT")) != std::string::npos;) text.replace(at, 5, root);
        return text;
    }
    // What the server answers to one message.
    std::vector<std::string> send(const std::string& body) {
        // Clearing first keeps answers to earlier messages out of this result. Answers must be
        // pushed while handle runs, because out is returned straight after it.
        out.clear();
        // Outgoing messages are expanded too, so the case table can name files by $ROOT before any
        // tree exists.
        server->handle(expand(body));
        return out;
    }
    // The didOpen notification for a.txt at version 1, carrying kScript as its text. The case
    // tables spell it "OPEN", and the test body substitutes this message at send time. The $ROOT
    // in it is left for send to expand.
    std::string openMessage() const {
        return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"$ROOT/Envir/Market_Def/a.txt","languageId":"mir","version":1,"text":)" +
               nlohmann_dump(kScript) + "}}}";
    }
    // Quotes text as a JSON string literal by escaping only CR, LF, backslash and double quote.
    // Every other byte, including UTF-8 sequences, is copied unchanged. That is enough for
    // kScript, whose "[\call.txt]" comes out as "[\\call.txt]" and whose CRLF line ends become
    // "\r\n".
    static std::string nlohmann_dump(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '\r') quoted += "\\r";
            else if (c == '\n') quoted += "\\n";
            else if (c == '\\' || c == '"') quoted += std::string("\\") + c;
            else quoted += c;
        }
        return quoted + "\"";
    }

    // Declared before server, so members are destroyed in the reverse order: the server goes
    // first, and the tree and out are still alive while it shuts down.
    test::TempDir tree;
    // root is the file URI of the canonical tree path, with no trailing slash, so
    // "$ROOT/Envir/..." expands to a well-formed URI.
    std::string envir, root;
    std::vector<std::string> out;
    // Created in the constructor, so every Session starts uninitialized. The Lifecycle case
    // depends on this.
    std::unique_ptr<lsp::Server> server;
};

// Sends empty capabilities, so no position encoding is offered. The Initialize case shows the
// server then answering with "utf-16".
const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";

// One message and the exact list of bodies the server should emit for it, in order. An empty list
// means the server must stay silent, as for a notification with bad params.
struct Exchange {
    std::string send;
    std::vector<std::string> expect;
};

// The name becomes the gtest parameter name, so each one must be unique and made only of letters,
// digits and underscores.
struct ProtocolCase {
    const char* name;
    // When false, the exchanges start from a server that has seen nothing, and must send
    // initialize themselves if they need it.
    bool open;  // initialize and open a.txt first
    std::vector<Exchange> exchanges;
};

// a.txt's URI with $ROOT left unexpanded. Every helper below builds on it, and Session::send
// expands it.
std::string uriA = "$ROOT/Envir/Market_Def/a.txt";

// Joins the pieces as raw text. params must already be valid JSON, and method is inserted without
// escaping.
std::string request(int id, const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","params":)" +
           params + "}";
}
// Params for a position request in a.txt, with zero-based line and character. extra is spliced in
// after the position inside the params object, so it must begin with a comma, as in
// ",\"newName\":\"main\"".
std::string at(int line, int character, const std::string& extra = "") {
    return R"({"textDocument":{"uri":")" + uriA + R"("},"position":{"line":)" + std::to_string(line) +
           R"(,"character":)" + std::to_string(character) + "}" + extra + "}";
}
// The same shape for b.txt, which no case opens, so these requests concern a file the client has
// not sent.
std::string atB(int line, int character) {
    return R"({"textDocument":{"uri":"$ROOT/Envir/Market_Def/b.txt"},"position":{"line":)" +
           std::to_string(line) + R"(,"character":)" + std::to_string(character) + "}}";
}
// Params naming only a.txt, for whole-document requests. As in at, extra must start with a comma.
std::string doc(const std::string& extra = "") {
    return R"({"textDocument":{"uri":")" + uriA + "\"}" + extra + "}";
}

// The expected answer to this notification is a diagnostics list emptied for a.txt, with no
// version field.
std::string closeA() {
    return R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":")" + uriA +
           R"("}}})";
}

// The cases are built once, on first call, from uriA and kInitialize. Both are namespace-scope
// strings defined earlier in this file. Each expected body is compared as an exact string, so key
// order and spacing in the answers are part of what is tested.
const std::vector<ProtocolCase>& cases() {
    static const std::vector<ProtocolCase> table = {
        {"Initialize",
         false,
         {{kInitialize,
           {R"x({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"codeActionProvider":{"codeActionKinds":["quickfix","source.convert.toEnglish","source.convert.toChinese"],"resolveProvider":false},"completionProvider":{"resolveProvider":false},"definitionProvider":true,"documentFormattingProvider":true,"documentSymbolProvider":true,"foldingRangeProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":{"change":2,"openClose":true}},"serverInfo":{"name":"mirscript","version":"test"}}})x"}}}},
        {"OpenPublishes",
         false,
         {{kInitialize, {R"x({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"codeActionProvider":{"codeActionKinds":["quickfix","source.convert.toEnglish","source.convert.toChinese"],"resolveProvider":false},"completionProvider":{"resolveProvider":false},"definitionProvider":true,"documentFormattingProvider":true,"documentSymbolProvider":true,"foldingRangeProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":{"change":2,"openClose":true}},"serverInfo":{"name":"mirscript","version":"test"}}})x"}},
          {"OPEN",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"undefined-label","message":"标签 @MISSING 不存在","range":{"end":{"character":13,"line":5},"start":{"character":5,"line":5}},"severity":1,"source":"mirscript"}],"uri":"$ROOT/Envir/Market_Def/a.txt","version":1}})x"}}}},
        {"DefinitionInFile",
         true,
         {{request(2, "textDocument/definition", at(4, 7)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"range":{"end":{"character":6,"line":9},"start":{"character":1,"line":9}},"uri":"$ROOT/Envir/Market_Def/a.txt"}})x"}}}},
        {"DefinitionInCalledFile",
         true,
         {{request(2, "textDocument/definition", at(6, 20)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"range":{"end":{"character":7,"line":0},"start":{"character":1,"line":0}},"uri":"$ROOT/Envir/QuestDiary/call.txt"}})x"}}}},
        {"DefinitionOfNothing",
         true,
         {{request(2, "textDocument/definition", at(1, 1)),
           {R"x({"id":2,"jsonrpc":"2.0","result":null})x"}}}},
        {"References",
         true,
         {{request(2, "textDocument/references", at(9, 3, R"(,"context":{"includeDeclaration":true})")), {R"x({"id":2,"jsonrpc":"2.0","result":[{"range":{"end":{"character":10,"line":4},"start":{"character":5,"line":4}},"uri":"$ROOT/Envir/Market_Def/a.txt"},{"range":{"end":{"character":11,"line":8},"start":{"character":6,"line":8}},"uri":"$ROOT/Envir/Market_Def/a.txt"},{"range":{"end":{"character":6,"line":9},"start":{"character":1,"line":9}},"uri":"$ROOT/Envir/Market_Def/a.txt"},{"range":{"end":{"character":10,"line":3},"start":{"character":5,"line":3}},"uri":"$ROOT/Envir/QuestDiary/call.txt"}]})x"}}}},
        {"PrepareRename",
         true,
         {{request(2, "textDocument/prepareRename", at(4, 7)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"placeholder":"@next","range":{"end":{"character":10,"line":4},"start":{"character":5,"line":4}}}})x"}}}},
        {"RenameRefusals",
         true,
         {{request(2, "textDocument/prepareRename", at(0, 3)),
           {R"x({"error":{"code":-32803,"message":"标签 @MAIN 由引擎进入,改名后引擎找不到它"},"id":2,"jsonrpc":"2.0"})x"}},
          {request(3, "textDocument/prepareRename", at(6, 20)),
           {R"x({"error":{"code":-32803,"message":"这里没有可以改名的标签"},"id":3,"jsonrpc":"2.0"})x"}},
          {request(6, "textDocument/prepareRename", at(5, 8)),
           {R"x({"error":{"code":-32803,"message":"标签 @MISSING 不在本文件中定义,请在定义它的文件中改名"},"id":6,"jsonrpc":"2.0"})x"}},
          {request(4, "textDocument/rename", at(4, 7, R"(,"newName":"a b")")),
           {R"x({"error":{"code":-32803,"message":"标签名不能为空,也不能含有空格或 []<>/"},"id":4,"jsonrpc":"2.0"})x"}},
          {request(5, "textDocument/rename", at(4, 7, R"(,"newName":"main")")),
           {R"x({"error":{"code":-32803,"message":"标签 @main 已经存在"},"id":5,"jsonrpc":"2.0"})x"}}}},
        {"Rename",
         true,
         {{request(2, "textDocument/rename", at(4, 7, R"(,"newName":"后来")")), {R"x({"id":2,"jsonrpc":"2.0","result":{"changes":{"$ROOT/Envir/Market_Def/a.txt":[{"newText":"@后来","range":{"end":{"character":10,"line":4},"start":{"character":5,"line":4}}},{"newText":"@后来","range":{"end":{"character":11,"line":8},"start":{"character":6,"line":8}}},{"newText":"@后来","range":{"end":{"character":6,"line":9},"start":{"character":1,"line":9}}}],"$ROOT/Envir/QuestDiary/call.txt":[{"newText":"@后来","range":{"end":{"character":10,"line":3},"start":{"character":5,"line":3}}}]}}})x"}}}},
        {"Hover",
         true,
         {{request(2, "textDocument/hover", at(2, 12)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"plaintext","value":"首拼:JCJB\n中文:检查金币\n解释:数量"}}})x"}},
          {request(3, "textDocument/hover", at(8, 1)), {R"x({"id":3,"jsonrpc":"2.0","result":null})x"}}}},
        {"Completion",
         true,
         {{R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uriA +
               R"(","version":2},"contentChanges":[{"range":{"start":{"line":2,"character":0},"end":{"line":2,"character":0}},"text":"jc\r\n"}]}})",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"unknown-command","message":"命令 jc 不在所选引擎的命令表中","range":{"end":{"character":2,"line":2},"start":{"character":0,"line":2}},"severity":2,"source":"mirscript"},{"code":"undefined-label","message":"标签 @MISSING 不存在","range":{"end":{"character":13,"line":6},"start":{"character":5,"line":6}},"severity":1,"source":"mirscript"}],"uri":"$ROOT/Envir/Market_Def/a.txt","version":2}})x"}},
          {request(2, "textDocument/completion", at(2, 2)), {R"x({"id":2,"jsonrpc":"2.0","result":{"isIncomplete":true,"items":[{"detail":"CHECKLEVEL","documentation":{"kind":"plaintext","value":"首拼:JCDJ\n中文:检查等级\n无参数"},"filterText":"jc","kind":3,"label":"检查等级","sortText":"00000","textEdit":{"newText":"CHECKLEVEL","range":{"end":{"character":2,"line":2},"start":{"character":0,"line":2}}}},{"detail":"CHECKGOLD","documentation":{"kind":"plaintext","value":"首拼:JCJB\n中文:检查金币\n解释:数量"},"filterText":"jc","kind":3,"label":"检查金币","sortText":"00001","textEdit":{"newText":"CHECKGOLD","range":{"end":{"character":2,"line":2},"start":{"character":0,"line":2}}}}]}})x"}}}},
        {"Symbols",
         true,
         {{request(2, "textDocument/documentSymbol", doc()),
           {R"x({"id":2,"jsonrpc":"2.0","result":[{"kind":12,"name":"[@main]","range":{"end":{"character":12,"line":8},"start":{"character":0,"line":0}},"selectionRange":{"end":{"character":7,"line":0},"start":{"character":0,"line":0}}},{"kind":12,"name":"[@next]","range":{"end":{"character":7,"line":11},"start":{"character":0,"line":9}},"selectionRange":{"end":{"character":7,"line":9},"start":{"character":0,"line":9}}}]})x"}}}},
        {"Folding",
         true,
         {{request(2, "textDocument/foldingRange", doc()),
           {R"x({"id":2,"jsonrpc":"2.0","result":[{"endLine":8,"startLine":0},{"endLine":11,"startLine":9}]})x"}}}},
        {"Formatting",
         true,
         {{request(2, "textDocument/formatting", doc(R"(,"options":{"tabSize":4,"insertSpaces":true})")),
           {R"x({"id":2,"jsonrpc":"2.0","result":[{"newText":"checkgold 100","range":{"end":{"character":15,"line":2},"start":{"character":0,"line":2}}}]})x"}}}},
        {"CodeActions",
         true,
         {{request(
               2, "textDocument/codeAction",
               doc(R"(,"range":{"start":{"line":5,"character":5},"end":{"line":5,"character":5}},"context":{"diagnostics":[{"range":{"start":{"line":5,"character":5},"end":{"line":5,"character":13}},"severity":1,"code":"undefined-label","source":"mirscript","message":"x"}]})")),
           {R"x({"id":2,"jsonrpc":"2.0","result":[{"diagnostics":[{"code":"undefined-label","message":"x","range":{"end":{"character":13,"line":5},"start":{"character":5,"line":5}},"severity":1,"source":"mirscript"}],"edit":{"changes":{"$ROOT/Envir/Market_Def/a.txt":[{"newText":"[@missing]\r\n","range":{"end":{"character":0,"line":12},"start":{"character":0,"line":12}}}]}},"isPreferred":true,"kind":"quickfix","title":"创建标签 [@missing]"},{"edit":{"changes":{"$ROOT/Envir/Market_Def/a.txt":[{"newText":"GIVE 金条 1","range":{"end":{"character":7,"line":11},"start":{"character":0,"line":11}}}]}},"kind":"source.convert.toEnglish","title":"转换为英文命令"},{"edit":{"changes":{"$ROOT/Envir/Market_Def/a.txt":[{"newText":"检查金币   100","range":{"end":{"character":15,"line":2},"start":{"character":0,"line":2}}},{"newText":"跳转 @next","range":{"end":{"character":10,"line":4},"start":{"character":0,"line":4}}},{"newText":"跳转 @missing","range":{"end":{"character":13,"line":5},"start":{"character":0,"line":5}}}]}},"kind":"source.convert.toChinese","title":"转换为中文命令"}]})x"}}}},
        {"SemanticTokens",
         true,
         {{request(2, "textDocument/semanticTokens/full", doc()),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"data":[0,0,7,0,1,1,0,3,3,0,1,0,9,1,0,1,0,4,3,0,1,0,4,1,0,0,5,5,0,0,1,0,4,1,0,0,5,8,0,0,1,18,6,0,0,1,0,4,3,0,1,6,5,0,0,1,0,7,0,1,1,0,4,3,0,1,0,2,1,0]}})x"}}}},
        {"IncrementalChange",
         true,
         {{R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uriA +
               R"(","version":2},"contentChanges":[{"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":13}},"text":"next"}]}})",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[],"uri":"$ROOT/Envir/Market_Def/a.txt","version":2}})x"}},
          {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uriA + R"(","version":3},"contentChanges":[{"range":{"start":{"line":8,"character":12},"end":{"line":8,"character":12}},"text":"\r\n[@新]\r\n#ACT\r\ngoto @无"},{"range":{"start":{"line":11,"character":6},"end":{"line":11,"character":6}},"text":"处"}]}})", {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"unused-label","message":"标签 [@新] 没有被引用","range":{"end":{"character":4,"line":9},"start":{"character":0,"line":9}},"severity":3,"source":"mirscript"},{"code":"undefined-label","message":"标签 @处无 不存在","range":{"end":{"character":8,"line":11},"start":{"character":5,"line":11}},"severity":1,"source":"mirscript"}],"uri":"$ROOT/Envir/Market_Def/a.txt","version":3}})x"}},
          {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uriA +
               R"(","version":4},"contentChanges":[{"range":{"start":{"line":8,"character":12},"end":{"line":11,"character":8}},"text":""}]}})",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[],"uri":"$ROOT/Envir/Market_Def/a.txt","version":4}})x"}}}},
        {"Utf8Positions",
         false,
         {{R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8","utf-16"]}}}})", {R"x({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"codeActionProvider":{"codeActionKinds":["quickfix","source.convert.toEnglish","source.convert.toChinese"],"resolveProvider":false},"completionProvider":{"resolveProvider":false},"definitionProvider":true,"documentFormattingProvider":true,"documentSymbolProvider":true,"foldingRangeProvider":true,"hoverProvider":true,"positionEncoding":"utf-8","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":{"change":2,"openClose":true}},"serverInfo":{"name":"mirscript","version":"test"}}})x"}},
          {"OPEN",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"undefined-label","message":"标签 @MISSING 不存在","range":{"end":{"character":13,"line":5},"start":{"character":5,"line":5}},"severity":1,"source":"mirscript"}],"uri":"$ROOT/Envir/Market_Def/a.txt","version":1}})x"}},
          {request(2, "textDocument/definition", at(8, 14)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"range":{"end":{"character":6,"line":9},"start":{"character":1,"line":9}},"uri":"$ROOT/Envir/Market_Def/a.txt"}})x"}},
          {request(3, "textDocument/documentSymbol", doc()),
           {R"x({"id":3,"jsonrpc":"2.0","result":[{"kind":12,"name":"[@main]","range":{"end":{"character":18,"line":8},"start":{"character":0,"line":0}},"selectionRange":{"end":{"character":7,"line":0},"start":{"character":0,"line":0}}},{"kind":12,"name":"[@next]","range":{"end":{"character":15,"line":11},"start":{"character":0,"line":9}},"selectionRange":{"end":{"character":7,"line":9},"start":{"character":0,"line":9}}}]})x"}}}},
        {"DefinitionOfVariablesAndMaps",
         true,
         {// Declared by VAR in another file; a slot first written there; a slot nobody writes.
          {request(2, "textDocument/definition", atB(2, 8)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"range":{"end":{"character":20,"line":2},"start":{"character":18,"line":2}},"uri":"$ROOT/Envir/QuestDiary/vars.txt"}})x"}},
          {request(3, "textDocument/definition", atB(2, 25)),
           {R"x({"id":3,"jsonrpc":"2.0","result":{"range":{"end":{"character":7,"line":4},"start":{"character":4,"line":4}},"uri":"$ROOT/Envir/QuestDiary/vars.txt"}})x"}},
          {request(4, "textDocument/definition", atB(2, 40)),
           {R"x({"id":4,"jsonrpc":"2.0","result":null})x"}},
          // A known map goes to its MapInfo.txt line; an unknown one and the command word nowhere.
          {request(6, "textDocument/definition", atB(4, 8)),
           {R"x({"id":6,"jsonrpc":"2.0","result":{"range":{"end":{"character":0,"line":1},"start":{"character":0,"line":1}},"uri":"$ROOT/Envir/MapInfo.txt"}})x"}},
          {request(7, "textDocument/definition", atB(5, 8)), {R"x({"id":7,"jsonrpc":"2.0","result":null})x"}},
          {request(8, "textDocument/definition", atB(4, 2)),
           {R"x({"id":8,"jsonrpc":"2.0","result":null})x"}}}},
        // An open file sets a variable with the client's text; closed, with the disk's.
        {"DefinitionOfVariablesInOpenFiles",
         true,
         {{R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uriA +
               R"(","version":2},"contentChanges":[{"range":{"start":{"line":12,"character":0},"end":{"line":12,"character":0}},"text":"MOV S40 1\r\n"}]}})",
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[{"code":"undefined-label","message":"标签 @MISSING 不存在","range":{"end":{"character":13,"line":5},"start":{"character":5,"line":5}},"severity":1,"source":"mirscript"},{"code":"unknown-command","message":"命令 MOV 不在所选引擎的命令表中","range":{"end":{"character":3,"line":12},"start":{"character":0,"line":12}},"severity":2,"source":"mirscript"}],"uri":"$ROOT/Envir/Market_Def/a.txt","version":2}})x"}},
          {request(5, "textDocument/definition", atB(2, 40)),
           {R"x({"id":5,"jsonrpc":"2.0","result":{"range":{"end":{"character":7,"line":12},"start":{"character":4,"line":12}},"uri":"$ROOT/Envir/Market_Def/a.txt"}})x"}},
          {closeA(),
           {R"x({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[],"uri":"$ROOT/Envir/Market_Def/a.txt"}})x"}},
          {request(9, "textDocument/definition", atB(2, 40)),
           {R"x({"id":9,"jsonrpc":"2.0","result":null})x"}}}},
        {"HoverOnServerNames",
         true,
         {{request(2, "textDocument/hover", atB(4, 8)),
           {R"x({"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"plaintext","value":"地图 3 盟重省\n来自 0 比奇省 (100,100 → 330,330)\nMapInfo.txt 第 2 行"}}})x"}},
          // A map the server does not know: the command's help, as before.
          {request(3, "textDocument/hover", atB(5, 8)),
           {R"x({"id":3,"jsonrpc":"2.0","result":{"contents":{"kind":"plaintext","value":"首拼:DTYD\n中文:地图移动\n用法:MAPMOVE 【地图号(地图)】 X(数字) Y(数字)\n当前参数:第1个 地图号(地图)\n无参数"}}})x"}}}},
        {"Lifecycle",
         false,
         {{request(1, "textDocument/hover", at(0, 0)),
           {R"x({"error":{"code":-32002,"message":"Server not initialized"},"id":1,"jsonrpc":"2.0"})x"}},
          {kInitialize,
           {R"x({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"codeActionProvider":{"codeActionKinds":["quickfix","source.convert.toEnglish","source.convert.toChinese"],"resolveProvider":false},"completionProvider":{"resolveProvider":false},"definitionProvider":true,"documentFormattingProvider":true,"documentSymbolProvider":true,"foldingRangeProvider":true,"hoverProvider":true,"positionEncoding":"utf-16","referencesProvider":true,"renameProvider":{"prepareProvider":true},"textDocumentSync":{"change":2,"openClose":true}},"serverInfo":{"name":"mirscript","version":"test"}}})x"}},
          {request(2, "initialize", "{}"),
           {R"x({"error":{"code":-32600,"message":"Invalid request: initialize was sent already"},"id":2,"jsonrpc":"2.0"})x"}},
          {R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})",
           {R"x({"id":3,"jsonrpc":"2.0","result":null})x"}},
          {request(4, "textDocument/hover", at(0, 0)),
           {R"x({"error":{"code":-32600,"message":"Invalid request: the server was shut down"},"id":4,"jsonrpc":"2.0"})x"}}}},
        {"Malformed",
         true,
         {{"{",
           {R"x({"error":{"code":-32700,"message":"Parse error: the message is not JSON"},"id":null,"jsonrpc":"2.0"})x"}},
          {"[1,2]",
           {R"x({"error":{"code":-32600,"message":"Invalid request: a message is a JSON object"},"id":null,"jsonrpc":"2.0"})x"}},
          {R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})",
           {R"x({"error":{"code":-32600,"message":"Invalid request: an id is a number or a string"},"id":null,"jsonrpc":"2.0"})x"}},
          {R"({"jsonrpc":"2.0","id":2})",
           {R"x({"error":{"code":-32600,"message":"Invalid request: no method"},"id":2,"jsonrpc":"2.0"})x"}},
          {R"({"jsonrpc":"2.0","id":3,"method":7})",
           {R"x({"error":{"code":-32600,"message":"Invalid request: the method is not a string"},"id":3,"jsonrpc":"2.0"})x"}},
          {request(4, "textDocument/unknown", "{}"),
           {R"x({"error":{"code":-32601,"message":"Method not found: textDocument/unknown"},"id":4,"jsonrpc":"2.0"})x"}},
          {request(5, "textDocument/definition", R"({"textDocument":{"uri":7}})"),
           {R"x({"error":{"code":-32602,"message":"Invalid params: [json.exception.type_error.302] type must be string, but is number"},"id":5,"jsonrpc":"2.0"})x"}},
          {request(6, "textDocument/definition", at(-1, 0)),
           {R"x({"error":{"code":-32602,"message":"Invalid params: a negative position"},"id":6,"jsonrpc":"2.0"})x"}},
          {request(7, "textDocument/hover",
                   R"({"textDocument":{"uri":"untitled:x"},"position":{"line":0,"character":0}})"),
           {R"x({"error":{"code":-32803,"message":"not a file: untitled:x"},"id":7,"jsonrpc":"2.0"})x"}},
          {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{}})", {}},
          {request(8, "textDocument/hover", at(100, 100)), {R"x({"id":8,"jsonrpc":"2.0","result":null})x"}}}},
    };
    return table;
}

// Parameterized over ProtocolCase, and needs no fixture state of its own.
class Protocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(Protocol, AnswersByteForByte) {
    // Declared before the session, so the table outlives the server that points at it.
    const CommandTable table = sampleTable();
    // A fresh session for each case, so open documents and lifecycle state never carry over from
    // one case to the next.
    Session session(table);
    const ProtocolCase& c = GetParam();
    // The replies to this setup are discarded, because the Initialize and OpenPublishes cases
    // already check them byte for byte.
    if (c.open) {
        session.send(kInitialize);
        session.send(session.openMessage());
    }
    for (const Exchange& e : c.exchanges) {
        // The sentinel is compared against the whole message text, so "OPEN" only matters as a
        // complete message.
        const std::vector<std::string> got = session.send(e.send == "OPEN" ? session.openMessage() : e.send);
        std::vector<std::string> expected;
        // The expected bodies get the same $ROOT expansion as the messages sent.
        for (const std::string& m : e.expect) expected.push_back(session.expand(m));
        // EXPECT rather than ASSERT, so later exchanges still run after a mismatch. Streaming the
        // sent message shows which exchange failed.
        EXPECT_EQ(got, expected) << e.send;
    }
}

// Each case's name becomes the suffix of its test name, as in Lsp/Protocol.Hover.
INSTANTIATE_TEST_SUITE_P(Lsp, Protocol, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the exit status in both orders: exit without a prior shutdown must end with code 1, and
// shutdown followed by exit with code 0. In both, exit draws no reply. A new session is built on
// each pass so the two runs share nothing.
TEST(LspExit, StatusTellsWhetherShutdownCameFirst) {
    const CommandTable table = sampleTable();
    for (const bool shutdown : {false, true}) {
        Session session(table);
        session.send(kInitialize);
        if (shutdown) session.send(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
        // Before exit arrives, the server has not exited, even after shutdown.
        EXPECT_FALSE(session.server->exited());
        EXPECT_TRUE(session.send(R"({"jsonrpc":"2.0","method":"exit"})").empty());
        EXPECT_TRUE(session.server->exited());
        EXPECT_EQ(session.server->exitCode(), shutdown ? 0 : 1);
    }
}

// Feeds the stream one byte at a time, so every header and body is split at every possible point.
// After each byte it drains all results the reader can already give, stopping at NeedMore. The
// second header block has a stray Content-Type and a lowercase "content-length:" with two spaces,
// and still yields "{}". The block whose length is "x" is reported once, and the framed "[]" right
// after it still arrives. The oversized length is reported as soon as its header ends, without
// waiting for a body.
TEST(LspFraming, MessagesArriveInAnyPiecesAndABrokenHeaderCostsOnlyItsMessage) {
    const std::string stream =
        lsp::frameMessage(R"({"a":1})") + "Content-Type: x\r\ncontent-length:  2\r\n\r\n{}" +
        "Content-Length: x\r\n\r\n" + lsp::frameMessage("[]") + "Content-Length: 999999999999\r\n\r\n";
    lsp::MessageReader reader;
    std::vector<std::string> got;
    std::string body, why;
    for (char c : stream) {
        // A view of the single byte c, which lives only for this pass of the loop.
        reader.feed(std::string_view(&c, 1));
        for (auto r = reader.next(body, &why); r != lsp::MessageReader::Result::NeedMore;
             r = reader.next(body, &why))
            got.push_back(r == lsp::MessageReader::Result::Message ? body : "bad: " + why);
    }
    const std::vector<std::string> expected = {
        R"({"a":1})", "{}", "bad: a header block without a usable Content-Length", "[]",
        "bad: a message of 999999999999 bytes, more than the server takes"};
    EXPECT_EQ(got, expected);
}

TEST(LspText, ColumnsInClientUnits) {
    // In GBK, 你 and 好 take two bytes each and "a" one. In UTF-16 they take one unit each, and in
    // UTF-8 three bytes each.
    const GbkText line = toGbk("你好a");  // 2 + 2 + 1 bytes
    struct Row {
        lsp::PositionUnits kind;
        long long units;
        size_t bytes;
    };
    // UTF-16: unit 1 is after 你, at byte 2; unit 3 is the line end, at byte 5; unit 99 is clamped
    // to byte 5. UTF-8: 3 units are after 你, at byte 2; unit 4 falls inside 好's three bytes and
    // maps back to byte 2; 7 units reach byte 5.
    const Row rows[] = {{lsp::PositionUnits::Utf16, 0, 0}, {lsp::PositionUnits::Utf16, 1, 2},
                        {lsp::PositionUnits::Utf16, 3, 5}, {lsp::PositionUnits::Utf16, 99, 5},
                        {lsp::PositionUnits::Utf8, 3, 2},  {lsp::PositionUnits::Utf8, 4, 2},
                        {lsp::PositionUnits::Utf8, 7, 5}};
    for (const Row& r : rows) EXPECT_EQ(lsp::byteOffsetOfUnits(line, r.units, r.kind), r.bytes) << r.units;
    // The reverse direction: the whole 5-byte line is 1+1+1 = 3 UTF-16 units and 3+3+1 = 7 UTF-8
    // units.
    EXPECT_EQ(lsp::unitsOfByteOffset(line, 5, lsp::PositionUnits::Utf16), 3);
    EXPECT_EQ(lsp::unitsOfByteOffset(line, 5, lsp::PositionUnits::Utf8), 7);
    // Two characters, 你 and 好, are four GBK bytes.
    EXPECT_EQ(lsp::byteOffsetOfCharacters(line, 2), 4u);
}

// pathOfUri undoes percent escapes, including "%3A" before a drive letter. It accepts the scheme
// in any case, turns a host into a "//server/share" path, and gives an empty path for a non-file
// URI such as "untitled:1".
TEST(LspText, FileUrisAndPaths) {
    const std::pair<const char*, const char*> uris[] = {{"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
                                                        {"file:///c%3A/x/y.txt", "c:/x/y.txt"},
                                                        {"FILE:///d:/x", "d:/x"},
                                                        {"file://server/share/a.txt", "//server/share/a.txt"},
                                                        {"untitled:1", ""}};
    for (const auto& [uri, path] : uris) EXPECT_EQ(lsp::pathOfUri(uri), path) << uri;
    // Going the other way, backslashes become slashes, and the drive colon, the space and the
    // non-ASCII character are percent-escaped, the last one as its UTF-8 bytes.
    EXPECT_EQ(lsp::uriOfPath("C:\\x y\\中.txt"), "file:///C%3A/x%20y/%E4%B8%AD.txt");
    EXPECT_EQ(lsp::uriOfPath("/tmp/a"), "file:///tmp/a");
}

}  // namespace
}  // namespace ms
