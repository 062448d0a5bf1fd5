/*
 * Serves the language protocol over JSON bodies. handle checks each message and sends requests
 * through call and notifications through notified, gated by the Waiting, Running and ShutDown
 * states, so initialize must come first and exit ends cleanly only after shutdown. Opened files
 * become Documents that hold a ScriptModel and per-segment diagnostics. Files under one Envir
 * folder share a Tree with its policy, command catalog, label index, and variable and server data
 * read on first use. Requests turn client positions into byte offsets, consult the model, the
 * tree's other scripts and the command table, and answer in client units again.
 */
#include "lsp/lsp_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "commands/command_table.h"
#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"
#include "documents/script_file.h"
#include "editing/command_help.h"
#include "editing/popup_state.h"
#include "lsp/lsp_text.h"
#include "script/check_policy.h"
#include "script/command_catalog.h"
#include "script/engine_labels.h"
#include "script/label_lookup.h"
#include "script/label_references.h"
#include "script/line_parsers.h"
#include "script/script_converter.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"
#include "script/tree_index.h"
#include "script/variable_index.h"
#include "server/server_checks.h"
#include "server/server_data.h"
#include "server/server_name_help.h"

namespace ms::lsp {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
// Used for requests that are understood but cannot be carried out, such as a refused rename or an
// unreadable file.
constexpr int kRequestFailed = -32803;

// Thrown by any handler; handle turns it into an error response with this code, for requests only.
struct RpcError {
    int code;
    std::string message;
};

const char* const kSource = "mirscript";
const char* const kToEnglish = "source.convert.toEnglish";
const char* const kToChinese = "source.convert.toChinese";
const std::vector<std::string> kTokenTypes = {"function", "keyword", "comment", "macro"};
// The enum's values index kTokenTypes, so both lists must keep the same order.
enum TokenType { TokLabel, TokCommand, TokComment, TokMarker };

bool isEnvirName(const fs::path& p) {
    std::string name = utf8FromPath(p.filename());
    return equalsIgnoreCase(name, "envir");
}

// The Envir folder holding a file, empty when none does.
std::string envirHolding(const std::string& path) {
    // Walks upward from the file's folder and answers the nearest folder named envir, in any case;
    // the self-parent test stops the walk at the root. Example: /srv/Envir/Market/a.txt gives
    // /srv/Envir.
    for (fs::path p = pathFromUtf8(path).parent_path(); !p.empty(); p = p.parent_path()) {
        if (isEnvirName(p)) return genericUtf8FromPath(p);
        if (p == p.parent_path()) break;
    }
    return {};
}

std::string canonicalPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(pathFromUtf8(path), ec);
    // weakly_canonical also settles a path whose tail does not exist; on an error the path is kept
    // as given. modelOf matches documents to index scripts by these strings.
    return ec ? path : genericUtf8FromPath(p);
}

// The label name as the script will hold it ("@NAME", "@@NAME" for an input label); empty when
// the name cannot be one.
GbkText cleanLabelName(const std::string& typedUtf8, const GbkText& oldKey) {
    // The typed name is trimmed and turned into GBK; any blank, bracket, angle bracket, slash or
    // line end makes it unusable.
    GbkText name = trimBlanks(toGbk(typedUtf8));
    if (name.empty()) return {};
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '[' || c == ']' || c == '<' || c == '>' || c == '/' || c == '\r' ||
            c == '\n')
            return {};
    // The kind of label follows the old key, not the typed text: every leading @ is stripped and
    // one or two are put back, so typing @@ABC for the old key @X gives @ABC.
    const bool input = oldKey.rfind("@@", 0) == 0;
    while (!name.empty() && name.front() == '@') name.erase(0, 1);
    if (name.empty()) return {};
    return (input ? "@@" : "@") + name;
}

// Help texts end their lines as the editor's help box does (CR LF); clients want LF.
std::string plainLines(std::string text) {
    size_t kept = 0;
    // Compacts in place, dropping each CR that comes before an LF; a lone CR stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
    text.resize(kept);
    return text;
}

// One per Envir folder, held in Impl::trees through unique_ptr, so the catalog address that the
// index keeps stays valid while the map grows.
struct Tree {
    std::string envir;
    std::optional<CheckPolicy> policy;
    CommandCatalog catalog;
    std::unique_ptr<TreeIndex> index;
    // Read on the first request that needs them.
    std::unique_ptr<VariableIndex> variables;
    std::unique_ptr<ServerData> data;
};

// The server's copy of one file; its problems are kept per segment so that an edit rechecks only
// the segments it touched.
struct Document {
    std::string uri, path;
    json version;
    Tree* tree = nullptr;
    int script = -1;  // in tree->index
    std::unique_ptr<LabelScope> scope;
    std::unique_ptr<ScriptModel> model;
    std::vector<std::vector<Diagnostic>> problems;  // per segment, lines from the segment's first
    std::set<int> withProblems;                     // the segments whose problems are not empty
    std::optional<CheckPolicy> policy;
};

}  // namespace

struct Server::Impl {
    ServerSetup setup;
    Sender send;
    // Moves from Waiting to Running on initialize and from Running to ShutDown on shutdown, never
    // back.
    enum class State { Waiting, Running, ShutDown } state = State::Waiting;
    bool exited = false;
    // Stays 1 unless exit arrives after shutdown.
    int exitCode = 1;
    PositionUnits units = PositionUnits::Utf16;
    bool resolveEdits = false;  // the client fills a code action's edit on codeAction/resolve
    std::map<std::string, std::unique_ptr<Tree>> trees;
    std::unique_ptr<CommandCatalog> aloneCatalog;
    std::unordered_map<std::string, std::unique_ptr<Document>> documents;
    // Only one such file is cached; asking about another unopened file replaces it, and with it
    // any Document reference taken from it.
    std::unique_ptr<Document> unopened;              // the last file asked about without being opened
    std::unique_ptr<NameParameters> nameParameters;  // of setup.table, made on first use

    // ---- messages

    void write(const json& message) { send(message.dump(-1, ' ', false, json::error_handler_t::replace)); }

    void respond(const json& id, json result) {
        write(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }
    void fail(const json& id, int code, const std::string& message) {
        write(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }
    void notify(const std::string& method, json params) {
        write(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // Bad JSON, a non-object or a malformed id is answered with a null id, since no usable id
    // exists.
    void handle(std::string_view body) {
        json message;
        try {
            message = json::parse(body);
        } catch (const json::exception&) {
            fail(nullptr, kParseError, "Parse error: the message is not JSON");
            return;
        }
        if (!message.is_object()) {
            fail(nullptr, kInvalidRequest, "Invalid request: a message is a JSON object");
            return;
        }
        const bool request = message.contains("id");
        const json id = request ? message["id"] : json();
        if (request && !id.is_number_integer() && !id.is_string()) {
            fail(nullptr, kInvalidRequest, "Invalid request: an id is a number or a string");
            return;
        }
        const auto method = message.find("method");
        if (method == message.end()) {
            // A response: the server sends no requests, so there is nothing it answers.
            if (request && (message.contains("result") || message.contains("error"))) return;
            fail(request ? id : json(), kInvalidRequest, "Invalid request: no method");
            return;
        }
        if (!method->is_string()) {
            fail(request ? id : json(), kInvalidRequest, "Invalid request: the method is not a string");
            return;
        }
        // Missing params count as an empty object, so a handler's at() throws a json exception
        // instead, which becomes Invalid params.
        const json params = message.value("params", json::object());
        try {
            // Errors from notifications are swallowed, since there is no id to answer.
            if (request) respond(id, call(method->get<std::string>(), params));
            else notified(method->get<std::string>(), params);
        } catch (const RpcError& e) {
            if (request) fail(id, e.code, e.message);
        } catch (const json::exception& e) {
            if (request) fail(id, kInvalidParams, std::string("Invalid params: ") + e.what());
        } catch (const std::exception& e) {
            if (request) fail(id, kInternalError, std::string("Internal error: ") + e.what());
        }
    }

    // initialize is let through in every state so that it can refuse a second call itself; every
    // other request needs Running.
    json call(const std::string& method, const json& params) {
        if (method == "initialize") return initialize(params);
        if (state == State::Waiting) throw RpcError{kServerNotInitialized, "Server not initialized"};
        if (state == State::ShutDown)
            throw RpcError{kInvalidRequest, "Invalid request: the server was shut down"};
        if (method == "shutdown") {
            state = State::ShutDown;
            // shutdown answers a null result; after it every request is refused, initialize
            // included.
            return nullptr;
        }
        if (method == "textDocument/definition") return definition(params);
        if (method == "textDocument/references") return references(params);
        if (method == "textDocument/prepareRename") return prepareRename(params);
        if (method == "textDocument/rename") return rename(params);
        if (method == "textDocument/hover") return hover(params);
        if (method == "textDocument/completion") return completion(params);
        if (method == "textDocument/documentSymbol") return symbols(params);
        if (method == "textDocument/foldingRange") return folding(params);
        if (method == "textDocument/formatting") return formatting(params);
        if (method == "textDocument/codeAction") return codeActions(params);
        if (method == "codeAction/resolve") return resolveAction(params);
        if (method == "textDocument/semanticTokens/full") return semanticTokens(params);
        throw RpcError{kMethodNotFound, "Method not found: " + method};
    }

    void notified(const std::string& method, const json& params) {
        if (method == "exit") {
            exited = true;
            // exit is honoured in any state; the code tells whether shutdown came first.
            exitCode = state == State::ShutDown ? 0 : 1;
            return;
        }
        // Document notifications that arrive before initialize or after shutdown are dropped.
        if (state != State::Running) return;
        if (method == "textDocument/didOpen") opened(params);
        else if (method == "textDocument/didChange") changed(params);
        else if (method == "textDocument/didClose") closed(params);
    }

    // ---- lifecycle

    json initialize(const json& params) {
        if (state != State::Waiting)
            throw RpcError{kInvalidRequest, "Invalid request: initialize was sent already"};
        const json& caps = params.value("capabilities", json::object());
        const json general = caps.value("general", json::object());
        // Positions are counted in UTF-8 only when the client lists utf-8 among its encodings;
        // otherwise in the protocol's default UTF-16.
        units = PositionUnits::Utf16;
        for (const json& e : general.value("positionEncodings", json::array()))
            if (e == "utf-8") units = PositionUnits::Utf8;
        const json textDocument = caps.value("textDocument", json::object());
        const json codeAction = textDocument.value("codeAction", json::object());
        // Conversion actions leave their edits to codeAction/resolve only when the client can
        // resolve the edit property.
        for (const json& p :
             codeAction.value("resolveSupport", json::object()).value("properties", json::array()))
            if (p == "edit") resolveEdits = true;
        // Text sync kind 2 asks for incremental changes, which changed applies segment by segment.
        json capabilities = {
            {"positionEncoding", units == PositionUnits::Utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"hoverProvider", true},
            {"completionProvider", {{"resolveProvider", false}}},
            {"documentSymbolProvider", true},
            {"foldingRangeProvider", true},
            {"documentFormattingProvider", true},
            {"codeActionProvider",
             {{"codeActionKinds", {"quickfix", kToEnglish, kToChinese}}, {"resolveProvider", resolveEdits}}},
        };
        // Semantic tokens are offered only to clients that announce them; modifier bit 1,
        // declaration, marks label definitions.
        if (textDocument.contains("semanticTokens"))
            capabilities["semanticTokensProvider"] = {
                {"legend", {{"tokenTypes", kTokenTypes}, {"tokenModifiers", {"declaration"}}}},
                {"full", true}};
        state = State::Running;
        return {{"capabilities", capabilities},
                {"serverInfo", {{"name", "mirscript"}, {"version", setup.version}}}};
    }

    // ---- documents

    Tree* treeFor(const std::string& path) {
        // Files outside any Envir folder get no tree and are checked alone against the shared
        // catalog.
        const std::string envir = path.empty() ? std::string() : envirHolding(path);
        if (envir.empty()) return nullptr;
        auto& slot = trees[envir];
        if (!slot) {
            slot = std::make_unique<Tree>();
            slot->envir = envir;
            std::string error;
            // The folder's policy is read with an empty file name; its error, if any, is shown as
            // a warning once the tree is built.
            slot->policy = policyForFile(envir, "", &error);
            slot->catalog = setup.catalogFor
                                ? setup.catalogFor(envir, slot->policy ? &*slot->policy : nullptr)
                                : CommandCatalog();
            // The policy's extra commands join the catalog before the index is built over it.
            if (slot->policy)
                for (const std::string& word : slot->policy->extraCommands)
                    slot->catalog.add(word, "", CommandKind::Both);
            slot->index = std::make_unique<TreeIndex>(&slot->catalog);
            slot->index->build(envir);
            if (!error.empty()) notify("window/showMessage", {{"type", 2}, {"message", error}});
        }
        return slot.get();
    }

    // Files without a tree share one catalog, made on first use.
    const CommandCatalog* catalogOf(Tree* tree) {
        if (tree) return &tree->catalog;
        if (!aloneCatalog)
            aloneCatalog = std::make_unique<CommandCatalog>(setup.catalogFor ? setup.catalogFor("", nullptr)
                                                                             : CommandCatalog());
        return aloneCatalog.get();
    }

    std::unique_ptr<Document> makeDocument(const std::string& uri, GbkText text) {
        auto d = std::make_unique<Document>();
        d->uri = uri;
        d->path = canonicalPath(pathOfUri(uri));
        d->tree = treeFor(d->path);
        if (d->tree) {
            // A file the index has not seen yet is added to it, so its labels join the tree.
            d->script = d->tree->index->findScript(d->path);
            if (d->script < 0) d->script = d->tree->index->addScript(d->path);
            d->scope = d->tree->index->editingScope(d->script);
            std::string error;
            // Each file gets its own policy; an error reading it is not reported here.
            d->policy = policyForFile(d->tree->envir, d->path, &error);
        }
        // Without a tree, labels are checked against an empty scope.
        if (!d->scope) d->scope = std::make_unique<LabelScope>();
        d->model = std::make_unique<ScriptModel>();
        d->model->takeText(std::move(text));
        diagnoseAll(*d);
        return d;
    }

    Document& document(const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        // Opened files are used first, then the cached unopened one.
        if (auto it = documents.find(uri); it != documents.end()) return *it->second;
        if (unopened && unopened->uri == uri) return *unopened;
        // A file the client has not opened: from the disk, as the editor would read it.
        const std::string path = pathOfUri(uri);
        std::string bytes, error;
        if (path.empty() || !readScriptFile(path, bytes, &error))
            throw RpcError{kRequestFailed, path.empty() ? "not a file: " + uri : error};
        std::string encoding;
        // The detected encoding is not used; only the text is kept.
        unopened = makeDocument(uri, takeScriptText(std::move(bytes), &encoding));
        return *unopened;
    }

    void opened(const json& params) {
        const json& item = params.at("textDocument");
        const std::string uri = item.at("uri").get<std::string>();
        // Reopening a URI builds the document afresh and replaces any earlier one.
        auto d = makeDocument(uri, toGbk(item.at("text").get<std::string>()));
        d->version = item.value("version", json());
        // The open copy takes over from a disk copy of the same file.
        if (unopened && unopened->uri == uri) unopened.reset();
        Document& kept = *(documents[uri] = std::move(d));
        publish(kept);
    }

    void closed(const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto it = documents.find(uri);
        if (it == documents.end()) return;
        // The variables of a closed file are its disk's again: taken anew on the next request.
        if (Tree* tree = it->second->tree; tree && tree->variables) tree->variables.reset();
        documents.erase(it);
        // An empty list clears the client's diagnostics for the file.
        notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
    }

    void changed(const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto it = documents.find(uri);
        if (it == documents.end()) return;
        Document& d = *it->second;
        d.version = params.at("textDocument").value("version", json());
        // Changes apply in the order given; each range is read against the text as the previous
        // change left it.
        for (const json& change : params.at("contentChanges")) {
            const GbkText text = toGbk(change.at("text").get<std::string>());
            // A change without a range replaces the whole text and rechecks everything.
            if (!change.contains("range")) {
                d.model->setText(text);
                diagnoseAll(d);
                continue;
            }
            const size_t start = offsetOf(*d.model, change["range"].at("start"));
            // end is at least start, so a reversed range becomes an insertion at its start.
            const size_t end = std::max(start, offsetOf(*d.model, change["range"].at("end")));
            const int before = d.model->segmentCount();
            const ScriptModel::EditResult r = d.model->applyEdit(start, end - start, text);
            // The edit left r.segmentCount segments where oldCount were, and the model's count
            // changed by the difference. Example: 10 segments become 12 and r.segmentCount is 3,
            // so one old segment was replaced by three.
            const int oldCount = r.segmentCount - (d.model->segmentCount() - before);
            // Those segments' problems are replaced by empty slots, which the recheck below fills.
            auto first = d.problems.begin() + r.firstSegment;
            d.problems.erase(first, first + oldCount);
            d.problems.insert(d.problems.begin() + r.firstSegment, static_cast<size_t>(r.segmentCount), {});
            // Changed labels can make references in other segments defined or undefined, so the
            // whole script is rechecked.
            if (!r.changedLabels.empty()) {
                diagnoseAll(d);
                continue;
            }
            // With the count unchanged the later segments keep their numbers, so only the edited
            // range is taken out of withProblems.
            if (oldCount == r.segmentCount) {
                d.withProblems.erase(d.withProblems.lower_bound(r.firstSegment),
                                     d.withProblems.lower_bound(r.firstSegment + r.segmentCount));
            } else {
                // The segments after the edit moved: their numbers are taken again.
                d.withProblems.clear();
                for (size_t i = 0; i < d.problems.size(); ++i)
                    if (!d.problems[i].empty())
                        d.withProblems.insert(d.withProblems.end(), static_cast<int>(i));
            }
            // Only the edited segments are checked again; their slots were emptied above.
            distribute(
                d, diagnoseSegments(*d.model, r.firstSegment, r.segmentCount, *d.scope, catalogOf(d.tree)));
        }
        // Diagnostics are published once, after every change is applied.
        publish(d);
    }

    void diagnoseAll(Document& d) {
        // problems gets one empty slot per segment before distribute fills it.
        d.problems.assign(static_cast<size_t>(d.model->segmentCount()), {});
        d.withProblems.clear();
        distribute(d, diagnoseScript(*d.model, *d.scope, catalogOf(d.tree)));
    }

    void distribute(Document& d, std::vector<Diagnostic> found) {
        for (Diagnostic& p : found) {
            // Each problem is filed under the segment holding its line, with the line made
            // relative to that segment's first, so edits elsewhere need not renumber it; publish
            // adds the first line back.
            const int s = d.model->segmentAtLine(p.line);
            p.line -= d.model->segmentFirstLine(s);
            d.problems[static_cast<size_t>(s)].push_back(std::move(p));
            d.withProblems.insert(s);
        }
    }

    void publish(const Document& d) {
        json list = json::array();
        const ScriptModel& m = *d.model;
        // Most segments of a large script have no problem: only those that have are visited.
        for (const int s : d.withProblems) {
            const int firstLine = m.segmentFirstLine(s);
            for (const Diagnostic& p : d.problems[static_cast<size_t>(s)]) {
                // The document's policy may change a problem's severity, or drop the problem by
                // answering no level.
                const std::optional<Severity> level =
                    d.policy ? d.policy->apply(p.code, p.severity) : p.severity;
                if (!level) continue;
                const int line = firstLine + p.line;
                const std::string_view text = m.lineText(line);
                // Column and length count characters; they become byte offsets here and client
                // units in range.
                const size_t from = byteOffsetOfCharacters(text, p.column);
                const size_t to = byteOffsetOfCharacters(text, p.column + p.length);
                // Severities 1, 2 and 3 are the protocol's Error, Warning and Information.
                list.push_back({{"range", range(text, line, from, line, to, text)},
                                {"severity", *level == Severity::Error     ? 1
                                             : *level == Severity::Warning ? 2
                                                                           : 3},
                                {"code", p.code},
                                {"source", kSource},
                                {"message", p.message}});
            }
        }
        json params = {{"uri", d.uri}, {"diagnostics", std::move(list)}};
        // The version is sent only when the client gave an integer one.
        if (d.version.is_number_integer()) params["version"] = d.version;
        notify("textDocument/publishDiagnostics", std::move(params));
    }

    // ---- positions

    static size_t lineStart(const ScriptModel& m, int line) {
        // Clamped: a line before the first starts at 0, one past the last at the end of the text,
        // and a line past its segment's entries at the segment's end.
        if (line <= 0) return 0;
        if (line >= m.lineCount()) return m.size();
        const int s = m.segmentAtLine(line);
        const ScriptSegment& seg = m.segment(s);
        const size_t rel = static_cast<size_t>(line - m.segmentFirstLine(s));
        return m.segmentStart(s) + (rel < seg.lines.size() ? seg.lines[rel].begin : seg.text.size());
    }

    // A client position as (line, byte offset in the line), clamped to the text.
    std::pair<int, size_t> place(const ScriptModel& m, const json& position) const {
        const long long line = position.at("line").get<long long>();
        const long long character = position.at("character").get<long long>();
        // Negative positions are refused; a line past the last means the end of the last line.
        if (line < 0 || character < 0) throw RpcError{kInvalidParams, "Invalid params: a negative position"};
        if (line >= m.lineCount()) {
            const int last = m.lineCount() - 1;
            return {last, m.lineText(last).size()};
        }
        const int l = static_cast<int>(line);
        // character is counted in the units agreed on initialize and turned into a byte offset
        // within that line.
        return {l, byteOffsetOfUnits(m.lineText(l), character, units)};
    }

    size_t offsetOf(const ScriptModel& m, const json& position) const {
        const auto [line, offset] = place(m, position);
        return lineStart(m, line) + offset;
    }

    json position(std::string_view lineText, int line, size_t offset) const {
        return {{"line", line}, {"character", unitsOfByteOffset(lineText, offset, units)}};
    }

    json range(std::string_view startText, int startLine, size_t from, int endLine, size_t to,
               std::string_view endText) const {
        return {{"start", position(startText, startLine, from)}, {"end", position(endText, endLine, to)}};
    }

    json spanRange(const ScriptModel& m, const ScriptSpan& span) const {
        // A span lies on one line, so both ends are converted against the same text.
        const std::string_view text = m.lineText(span.line);
        return range(text, span.line, static_cast<size_t>(span.offset), span.line,
                     static_cast<size_t>(span.offset + span.length), text);
    }

    json wholeRange(const ScriptModel& m) const {
        const int last = m.lineCount() - 1;
        const std::string_view text = m.lineText(last);
        // Runs from the first character to the end of the last line.
        return range(text, 0, 0, last, text.size(), text);
    }

    // ---- the tree's other files

    // The model of one of the tree's scripts: the client's text when it is open.
    const ScriptModel* modelOf(const Tree& tree, int script, std::string* uri) {
        // Scripts open in the client are answered with the client's text and URI, the rest with
        // the index's model and a URI made from the path; each call scans every open document.
        const TreeScript& s = tree.index->scripts()[static_cast<size_t>(script)];
        *uri = uriOfPath(s.path);
        for (const auto& [u, d] : documents)
            if (d->tree == &tree && d->path == canonicalPath(s.path)) {
                *uri = u;
                return d->model.get();
            }
        return s.model.get();
    }

    json definitionIn(const std::string& uri, const ScriptModel& m, std::string_view key) const {
        // Answers the first place marked as a definition, or null.
        for (const LabelPlace& p : labelPlaces(m, key))
            if (p.definition) return {{"uri", uri}, {"range", spanRange(m, p.span)}};
        return nullptr;
    }

    // Tries in order: a label in this file, the same label in the script that defines it for this
    // one, a called file, a variable, and a map name of the server data.
    json definition(const json& params) {
        Document& d = document(params);
        const auto [line, offset] = place(*d.model, params.at("position"));
        const LabelTarget t = labelTargetAt(*d.model, line, static_cast<int>(offset));
        if (t.kind == LabelTarget::Kind::Label) {
            const ReferenceKeys keys = referenceKeys(t.key);
            // Each candidate key from referenceKeys is tried in turn, in this file first.
            for (int k = 0; k < keys.count; ++k)
                if (json here = definitionIn(d.uri, *d.model, keys.keys[k]); !here.is_null()) return here;
            // Without a tree, only this file can be searched.
            if (!d.tree || d.script < 0) return nullptr;
            for (int k = 0; k < keys.count; ++k) {
                const int other = d.tree->index->definingScript(d.script, keys.keys[k]);
                if (other < 0) continue;
                std::string uri;
                if (const ScriptModel* m = modelOf(*d.tree, other, &uri))
                    if (json there = definitionIn(uri, *m, keys.keys[k]); !there.is_null()) return there;
            }
            return nullptr;
        }
        if (t.kind == LabelTarget::Kind::File && d.tree) {
            const int other = d.tree->index->resolveCall(t.path);
            if (other < 0) return nullptr;
            std::string uri;
            const ScriptModel* m = modelOf(*d.tree, other, &uri);
            // A call that names a label jumps to it; otherwise, or when the label is not found, to
            // the start of the file.
            if (m && !t.key.empty())
                if (json there = definitionIn(uri, *m, t.key); !there.is_null()) return there;
            const json start = {{"line", 0}, {"character", 0}};
            // Position 0, 0 is the same in every unit.
            return {{"uri", uri}, {"range", {{"start", start}, {"end", start}}}};
        }
        if (json there = variableDefinition(d, line, offset); !there.is_null()) return there;
        return mapDefinition(d, line, offset);
    }

    // A variable goes to where it is set first (definingSite), in this file or another of the
    // tree; the open files count with the client's text.
    json variableDefinition(Document& d, int line, size_t offset) {
        // Files outside a tree use a throwaway index with the file as script 0; a tree's index is
        // built once and kept until a file of the tree closes.
        VariableIndex alone;
        VariableIndex* index = &alone;
        int script = 0;
        if (d.tree && d.script >= 0) {
            if (!d.tree->variables) {
                d.tree->variables = std::make_unique<VariableIndex>();
                d.tree->variables->build(*d.tree->index);
            }
            index = d.tree->variables.get();
            script = d.script;
        }
        // The segment under the cursor first: a large script is scanned whole only for a variable.
        std::vector<VariableMention> here;
        // Only the cursor's segment is scanned first; if no variable lies under the cursor, the
        // whole-script scans below are skipped.
        scanVariables(*d.model, d.model->segmentAtLine(line), 1, index->rules(), here);
        // Mentions count characters, so the byte offset is converted; the end is inclusive, so a
        // cursor right after the name still finds it.
        const int column = characterColumn(d.model->lineText(line), static_cast<int>(offset));
        GbkText key;
        for (const VariableMention& m : here)
            if (m.line == line && column >= m.column && column <= m.column + m.length) {
                key = m.key;
                break;
            }
        if (key.empty()) return nullptr;
        // Before the lookup, this script and every other open script of the tree are rescanned, so
        // unsaved text decides where a variable is first set.
        index->setScript(script, scanVariables(*d.model, index->rules()));
        if (index != &alone)
            for (const auto& [u, o] : documents)
                if (o.get() != &d && o->tree == d.tree && o->script >= 0)
                    index->setScript(o->script, scanVariables(*o->model, index->rules()));
        const VariableEntry* e = index->find(key);
        const VariableSite* site = e ? definingSite(*e) : nullptr;
        if (!site) return nullptr;
        std::string uri = d.uri;
        const ScriptModel* m = d.model.get();
        // A site in another script is read from that script's model, whether the script is open or
        // not.
        if (site->script != script) m = modelOf(*d.tree, site->script, &uri);
        // A site past the model's last line gives no answer.
        if (!m || site->line >= m->lineCount()) return nullptr;
        const std::string_view text = m->lineText(site->line);
        return {{"uri", uri},
                {"range", range(text, site->line, byteOffsetOfCharacters(text, site->column), site->line,
                                byteOffsetOfCharacters(text, site->column + site->length), text)}};
    }

    // The server-data name argument of a command line at a position, and the tree's data.
    struct NameHere {
        NameArgument argument;
        // A view into the document's line text, valid only until the model changes.
        std::string_view name;
        const ServerData* data = nullptr;
    };
    std::optional<NameHere> nameAt(Document& d, int line, size_t offset) {
        // Needs both the command table and a tree.
        if (!setup.table || !d.tree) return std::nullopt;
        // Dialog text may hold anything.
        const ScriptLineInfo* info = lineInfo(*d.model, line);
        if (!info || info->kind == LineKind::Text) return std::nullopt;
        // The name parameters are derived from the table once and shared by all documents.
        if (!nameParameters)
            nameParameters =
                std::make_unique<NameParameters>(NameParameters::fromRecords(setup.table->records()));
        const std::string_view text = d.model->lineText(line);
        const std::optional<NameArgument> a = nameArgumentAt(text, offset, *nameParameters);
        if (!a) return std::nullopt;
        // Server data is read from the tree's Envir folder on first need and kept.
        if (!d.tree->data) d.tree->data = std::make_unique<ServerData>(ServerData::load(d.tree->envir));
        // A kind the tree's data does not hold gives no name.
        if (!d.tree->data->knows(a->kind)) return std::nullopt;
        return NameHere{*a, text.substr(a->begin, a->end - a->begin), d.tree->data.get()};
    }

    json mapDefinition(Document& d, int line, size_t offset) {
        const std::optional<NameHere> h = nameAt(d, line, offset);
        // Only map names have a definition; it points at the start of the line that defines the
        // map.
        if (!h || h->argument.kind != ServerKind::Map) return nullptr;
        const std::optional<DataPlace> place = ms::mapDefinition(*h->data, h->name);
        if (!place) return nullptr;
        const json start = {{"line", place->line}, {"character", 0}};
        return {{"uri", uriOfPath(canonicalPath(place->path))},
                {"range", {{"start", start}, {"end", start}}}};
    }

    // Every place naming key: this document's, then those of the files sharing its labels.
    // Each file comes with its URI and model.
    struct FilePlaces {
        std::string uri;
        const ScriptModel* model = nullptr;
        std::vector<LabelPlace> places;
    };
    std::vector<FilePlaces> placesOf(Document& d, const GbkText& key) {
        std::vector<FilePlaces> out;
        // This document comes first; a calling script is added once for a run of consecutive
        // caller places, and never when it is this document itself.
        out.push_back({d.uri, d.model.get(), labelPlaces(*d.model, key)});
        if (!d.tree || d.script < 0) return out;
        int last = -1;
        for (const TreePlace& p : callerPlaces(*d.tree->index, d.script, key)) {
            if (p.script == last) continue;
            last = p.script;
            std::string uri;
            const ScriptModel* m = modelOf(*d.tree, p.script, &uri);
            if (!m || uri == d.uri) continue;
            out.push_back({uri, m, placesInCaller(*d.tree->index, *m, d.script, key)});
        }
        return out;
    }

    json references(const json& params) {
        Document& d = document(params);
        const auto [line, offset] = place(*d.model, params.at("position"));
        const LabelTarget t = labelTargetAt(*d.model, line, static_cast<int>(offset));
        if (t.kind != LabelTarget::Kind::Label) return nullptr;
        // Declarations are included unless the client asks otherwise.
        const bool declarations = params.value("context", json::object()).value("includeDeclaration", true);
        json list = json::array();
        for (const FilePlaces& f : placesOf(d, t.key))
            for (const LabelPlace& p : f.places)
                if (declarations || !p.definition)
                    list.push_back({{"uri", f.uri}, {"range", spanRange(*f.model, p.span)}});
        return list;
    }

    // The label under the cursor, when it is one this file may rename; else the reason.
    struct RenameTarget {
        GbkText key;
        ScriptSpan span;
    };
    RenameTarget renameTarget(Document& d, const json& params) {
        const auto [line, offset] = place(*d.model, params.at("position"));
        const LabelTarget t = labelTargetAt(*d.model, line, static_cast<int>(offset));
        // Three refusals: no label under the cursor, a label the engine enters by name, and a
        // label not defined in this file.
        if (t.kind != LabelTarget::Kind::Label) throw RpcError{kRequestFailed, "这里没有可以改名的标签"};
        const std::string shown = toUtf8(t.key);
        if (calledByEngine(t.key) || handledByEngine(t.key))
            throw RpcError{kRequestFailed, "标签 " + shown + " 由引擎进入,改名后引擎找不到它"};
        if (d.model->definitionCount(t.key) == 0)
            throw RpcError{kRequestFailed, "标签 " + shown + " 不在本文件中定义,请在定义它的文件中改名"};
        RenameTarget r{t.key, {}};
        const std::vector<LabelPlace> places = labelPlaces(*d.model, t.key);
        // The span is the place under the cursor; failing that the first place, and with no place
        // at all a zero-length span at the cursor.
        r.span = places.empty() ? ScriptSpan{line, static_cast<int>(offset), 0} : places.front().span;
        for (const LabelPlace& p : places)
            if (p.span.line == line && static_cast<size_t>(p.span.offset) <= offset &&
                offset <= static_cast<size_t>(p.span.offset + p.span.length))
                r.span = p.span;
        return r;
    }

    json prepareRename(const json& params) {
        Document& d = document(params);
        const RenameTarget r = renameTarget(d, params);
        const std::string_view text = d.model->lineText(r.span.line);
        // The placeholder is the label as the file writes it, not its key.
        return {{"range", spanRange(*d.model, r.span)},
                {"placeholder", toUtf8(text.substr(static_cast<size_t>(r.span.offset),
                                                   static_cast<size_t>(r.span.length)))}};
    }

    json rename(const json& params) {
        Document& d = document(params);
        const RenameTarget r = renameTarget(d, params);
        // The new name keeps the old label's @ or @@ form.
        const GbkText name = cleanLabelName(params.at("newName").get<std::string>(), r.key);
        if (name.empty()) throw RpcError{kRequestFailed, "标签名不能为空,也不能含有空格或 []<>/"};
        const GbkText newKey = toUpperAscii(name);
        // Keys compare in ASCII capitals, so a change of case alone passes, while a different name
        // that clashes with a label defined in this file is refused.
        if (newKey != r.key && d.model->definitionCount(newKey) > 0)
            throw RpcError{kRequestFailed, "标签 " + toUtf8(name) + " 已经存在"};
        json changes = json::object();
        const std::string utf8Name = toUtf8(name);
        for (const FilePlaces& f : placesOf(d, r.key)) {
            json edits = json::array();
            for (const LabelPlace& p : f.places)
                edits.push_back({{"range", spanRange(*f.model, p.span)}, {"newText", utf8Name}});
            // Files with no place to change are left out of the edit.
            if (!edits.empty()) changes[f.uri] = std::move(edits);
        }
        return {{"changes", std::move(changes)}};
    }

    const ScriptLineInfo* lineInfo(const ScriptModel& m, int line) const {
        const int s = m.segmentAtLine(line);
        const ScriptSegment& seg = m.segment(s);
        const size_t rel = static_cast<size_t>(line - m.segmentFirstLine(s));
        // Null when the line lies past its segment's line entries.
        return rel < seg.lines.size() ? &seg.lines[rel] : nullptr;
    }

    json hover(const json& params) {
        Document& d = document(params);
        if (!setup.table) return nullptr;
        const auto [line, offset] = place(*d.model, params.at("position"));
        // A name of the server's data: what the server knows of it, as the editor's tooltip says.
        if (const std::optional<NameHere> h = nameAt(d, line, offset); h && !h->name.empty()) {
            const std::string text = describeServerName(*h->data, h->argument.kind, h->name);
            if (!text.empty()) return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
        }
        const ScriptLineInfo* info = lineInfo(*d.model, line);
        if (!info || info->kind != LineKind::Command) return nullptr;
        const std::string_view text = d.model->lineText(line);
        // Scripts write the keywords in any case; the table spells them in capitals.
        int record = commandOfLine(*setup.table, text);
        if (record <= 0) record = commandOfLine(*setup.table, toUpperAscii(text));
        if (record <= 0) return nullptr;
        const std::string help =
            plainLines(toUtf8(helpTextAtCaret(setup.table->record(record), text, offset)));
        return {{"contents", {{"kind", "plaintext"}, {"value", help}}}};
    }

    json completion(const json& params) {
        Document& d = document(params);
        json items = json::array();
        // Without a command table the list is empty and complete.
        if (!setup.table) return {{"isIncomplete", false}, {"items", items}};
        const auto [line, offset] = place(*d.model, params.at("position"));
        const std::string_view text = d.model->lineText(line);
        // Only the text before the cursor decides what is offered.
        const std::string_view prefix = text.substr(0, offset);
        PopupSection section = PopupSection::Any;
        if (const ScriptLineInfo* info = lineInfo(*d.model, line)) {
            // The line's section narrows the offer to conditions, actions or dialog text.
            switch (info->section) {
            case SectionKind::If:
                section = PopupSection::Conditions;
                break;
            case SectionKind::Act:
            case SectionKind::ElseAct:
                section = PopupSection::Actions;
                break;
            case SectionKind::Say:
            case SectionKind::ElseSay:
                section = PopupSection::Text;
                break;
            default:
                break;
            }
        }
        PopupState state;
        const RefreshResult shown = refreshPopup(state, *setup.table, prefix, section);
        // When the popup would not show, an empty list marked incomplete makes the client ask
        // again as the user types.
        if (shown.outcome != RefreshOutcome::Show) return {{"isIncomplete", true}, {"items", items}};
        // The replaced word starts after leading blanks and after an H. prefix in any case: with
        // the prefix " h.ab" it starts at byte 3 and the word is ab.
        size_t wordStart = leadingBlankBytes(prefix);
        if (prefix.size() >= wordStart + 2 && equalsIgnoreCase(prefix.substr(wordStart, 2), "H."))
            wordStart += 2;
        const std::string word = toUtf8(prefix.substr(wordStart));
        const json replaced = range(text, line, wordStart, line, offset, text);
        // The client keeps our order and every match: the initials matched, not the names shown.
        constexpr size_t kMostItems = 100;
        // At most 100 items, in the popup's order.
        const size_t count = std::min(state.matches.size(), kMostItems);
        for (size_t i = 0; i < count; ++i) {
            const CommandRecord& r = setup.table->record(state.matches[i]);
            char sort[16];
            // Zero-padded positions sort as text in the same order: 00000, 00001 and so on.
            std::snprintf(sort, sizeof sort, "%05zu", i);
            // Kind 3 is the protocol's Function item; the edit writes the keyword even when the
            // label shows the Chinese name.
            items.push_back(
                {{"label", toUtf8(r.chineseName.empty() ? r.keyword : r.chineseName)},
                 {"detail", toUtf8(r.keyword)},
                 {"kind", 3},
                 {"sortText", sort},
                 {"filterText", word},
                 {"documentation", {{"kind", "plaintext"}, {"value", plainLines(toUtf8(helpText(r)))}}},
                 {"textEdit", {{"range", replaced}, {"newText", toUtf8(r.keyword)}}}});
        }
        // Always incomplete, so the client asks again on each key.
        return {{"isIncomplete", true}, {"items", items}};
    }

    json symbols(const json& params) {
        Document& d = document(params);
        const ScriptModel& m = *d.model;
        json list = json::array();
        // Segment 0 is the text before the first label and gives no symbol.
        for (int s = 1; s < m.segmentCount(); ++s) {
            const ScriptSegment& seg = m.segment(s);
            // A segment counts as at least one line; its range runs to the end of its last line.
            const int first = m.segmentFirstLine(s), last = first + std::max(seg.lineCount, 1) - 1;
            ScriptSpan label = seg.labelSpan;
            label.line = first;
            label.length = static_cast<int>(seg.labelLength);
            const std::string_view lastText = m.lineText(last);
            // Kind 12 is the protocol's Function symbol; the selection is the label on the
            // segment's first line.
            list.push_back({{"name", toUtf8(seg.label())},
                            {"kind", 12},
                            {"range", range(m.lineText(first), first, 0, last, lastText.size(), lastText)},
                            {"selectionRange", spanRange(m, label)}});
        }
        return list;
    }

    json folding(const json& params) {
        Document& d = document(params);
        const ScriptModel& m = *d.model;
        json list = json::array();
        for (int s = 1; s < m.segmentCount(); ++s) {
            const ScriptSegment& seg = m.segment(s);
            int rel = static_cast<int>(seg.lines.size()) - 1;
            while (rel > 0 && seg.lines[static_cast<size_t>(rel)].kind == LineKind::Blank) --rel;
            if (rel <= 0) continue;
            const int first = m.segmentFirstLine(s);
            list.push_back({{"startLine", first}, {"endLine", first + rel}});
        }
        return list;
    }

    // Edits turning the document's text into `after`: the changed lines when both have the same
    // lines (tidy and conversion keep every line end), else the whole text.
    json editsTo(const ScriptModel& m, const GbkText& after) const {
        json edits = json::array();
        // after is split at CR LF, a lone CR or LF; text ending in a line end gives a final empty
        // line, and a and b joined by CR LF give two lines.
        const std::vector<std::string_view> lines = [&] {
            std::vector<std::string_view> out;
            size_t start = 0;
            for (size_t i = 0; i < after.size(); ++i) {
                if (after[i] != '\r' && after[i] != '\n') continue;
                out.emplace_back(after.data() + start, i - start);
                if (after[i] == '\r' && i + 1 < after.size() && after[i + 1] == '\n') ++i;
                start = i + 1;
            }
            out.emplace_back(after.data() + start, after.size() - start);
            return out;
        }();
        // A different line count gets one edit that replaces the whole text.
        if (static_cast<int>(lines.size()) != m.lineCount()) {
            edits.push_back({{"range", wholeRange(m)}, {"newText", toUtf8(after)}});
            return edits;
        }
        for (int l = 0; l < m.lineCount(); ++l) {
            const std::string_view old = m.lineText(l);
            // Unchanged lines give no edit, so a tidy that changes nothing returns an empty list.
            if (old == lines[static_cast<size_t>(l)]) continue;
            edits.push_back({{"range", range(old, l, 0, l, old.size(), old)},
                             {"newText", toUtf8(lines[static_cast<size_t>(l)])}});
        }
        return edits;
    }

    json formatting(const json& params) {
        Document& d = document(params);
        const std::string text = d.model->text();
        // Tidies the whole text and sends only the lines it changed.
        return editsTo(*d.model, tidy(text, countEditorLines(text)).text);
    }

    json conversionEdit(Document& d, ConvertDirection direction) {
        const std::string text = d.model->text();
        // Needs setup.table; codeActions and resolveAction call it only when there is one.
        const GbkText after =
            ScriptConverter(*setup.table).convertCommands(text, countEditorLines(text), direction);
        json changes = json::object();
        changes[d.uri] = editsTo(*d.model, after);
        return {{"changes", changes}};
    }

    static bool wanted(const json& only, const std::string& kind) {
        // No only list means every kind; a listed kind also takes its subkinds, so source takes
        // source.convert.toEnglish.
        if (only.is_null()) return true;
        for (const json& o : only) {
            const std::string k = o.get<std::string>();
            if (kind == k || kind.rfind(k + ".", 0) == 0) return true;
        }
        return false;
    }

    std::string lineEnd(const ScriptModel& m) const {
        const ScriptSegment& seg = m.segment(0);
        // Takes the line end after the first line of segment 0, else after that of segment 1, else
        // CR LF.
        const std::string_view after = seg.text.substr(std::min(seg.text.size(), seg.line(0).size()));
        if (after.rfind("\r\n", 0) == 0) return "\r\n";
        if (!after.empty() && (after[0] == '\n' || after[0] == '\r')) return std::string(1, after[0]);
        if (m.segmentCount() > 1) {
            const ScriptSegment& next = m.segment(1);
            const std::string_view rest = next.text.substr(std::min(next.text.size(), next.line(0).size()));
            if (rest.rfind("\r\n", 0) == 0) return "\r\n";
            if (!rest.empty() && (rest[0] == '\n' || rest[0] == '\r')) return std::string(1, rest[0]);
        }
        return "\r\n";
    }

    json codeActions(const json& params) {
        Document& d = document(params);
        const json context = params.value("context", json::object());
        const json only = context.value("only", json());
        json actions = json::array();
        if (wanted(only, "quickfix")) {
            for (const json& diagnostic : context.value("diagnostics", json::array())) {
                // Only this server's undefined-label diagnostics get a fix.
                if (diagnostic.value("code", json()) != "undefined-label" ||
                    diagnostic.value("source", json()) != kSource)
                    continue;
                const auto [line, offset] = place(*d.model, diagnostic.at("range").at("start"));
                const LabelTarget t = labelTargetAt(*d.model, line, static_cast<int>(offset));
                if (t.kind != LabelTarget::Kind::Label) continue;
                const std::string_view base = labelBaseKey(t.key);
                // No fix is offered once the label's base key is defined, for instance after an
                // earlier fix.
                if (d.model->definitionCount(base) > 0) continue;
                // The name as the reference spells it, without the parameters it passes.
                std::string_view written = d.model->lineText(line);
                for (const LabelPlace& p : labelPlaces(*d.model, t.key))
                    if (p.span.line == line && static_cast<size_t>(p.span.offset) <= offset &&
                        offset <= static_cast<size_t>(p.span.offset + p.span.length))
                        written = written.substr(static_cast<size_t>(p.span.offset),
                                                 static_cast<size_t>(p.span.length));
                // The spelling is cut to the base key's length, keeping the reference's own case.
                if (written.size() > base.size()) written = written.substr(0, base.size());
                // A spelling that is empty or does not start with @ gets no fix.
                if (written.empty() || written.front() != '@') continue;
                const std::string eol = lineEnd(*d.model);
                const int last = d.model->lineCount() - 1;
                const std::string_view lastText = d.model->lineText(last);
                const std::string label = "[" + toUtf8(written) + "]";
                // The label is appended at the very end of the text, after a line end when the
                // last line is not empty, and is followed by one.
                json edit = {
                    {"range", range(lastText, last, lastText.size(), last, lastText.size(), lastText)},
                    {"newText", (lastText.empty() ? "" : eol) + label + eol}};
                json changes = json::object();
                changes[d.uri] = json::array({edit});
                actions.push_back({{"title", "创建标签 " + label},
                                   {"kind", "quickfix"},
                                   {"diagnostics", json::array({diagnostic})},
                                   {"isPreferred", true},
                                   {"edit", {{"changes", changes}}}});
            }
        }
        if (setup.table) {
            for (const auto& [kind, title] :
                 {std::pair{kToEnglish, "转换为英文命令"}, std::pair{kToChinese, "转换为中文命令"}}) {
                if (!wanted(only, kind)) continue;
                json action = {{"title", title}, {"kind", kind}};
                // Clients that resolve edits get only the URI now; resolveAction works out the
                // edit on request.
                if (resolveEdits) {
                    action["data"] = {{"uri", d.uri}};
                } else {
                    // Worked out now: offered only when it changes something.
                    action["edit"] =
                        conversionEdit(d, kind == std::string(kToEnglish) ? ConvertDirection::ToEnglish
                                                                          : ConvertDirection::ToChinese);
                    // Worked out now, an action whose edit is empty is not offered.
                    if (action["edit"]["changes"][d.uri].empty()) continue;
                }
                actions.push_back(std::move(action));
            }
        }
        return actions;
    }

    json resolveAction(const json& params) {
        json action = params;
        const std::string kind = params.value("kind", "");
        // Anything but a conversion action with data and a table comes back as it was sent.
        if ((kind != kToEnglish && kind != kToChinese) || !setup.table || !params.contains("data"))
            return action;
        // The document is found through the URI in data, and read from disk if it is not open.
        Document& d = document({{"textDocument", {{"uri", params["data"].at("uri")}}}});
        action["edit"] =
            conversionEdit(d, kind == kToEnglish ? ConvertDirection::ToEnglish : ConvertDirection::ToChinese);
        return action;
    }

    // Tokens are gathered segment by segment: comment and marker lines, the label definition,
    // command words and label references. They are sorted within each segment, and since segments
    // come in order the whole list ends up sorted.
    json semanticTokens(const json& params) {
        Document& d = document(params);
        const ScriptModel& m = *d.model;
        struct Token {
            int line;
            size_t offset, length;
            int type, modifiers;
        };
        std::vector<Token> tokens;
        std::vector<LineToken> split;
        for (int s = 0; s < m.segmentCount(); ++s) {
            const ScriptSegment& seg = m.segment(s);
            const int first = m.segmentFirstLine(s);
            const size_t begin = tokens.size();
            for (size_t rel = 0; rel < seg.lines.size(); ++rel) {
                const LineKind kind = seg.lines[rel].kind;
                // Comment and marker lines are marked from their first to their last non-blank
                // byte.
                if (kind != LineKind::Comment && kind != LineKind::Marker) continue;
                const std::string_view text = seg.line(static_cast<int>(rel));
                const size_t lead = leadingBlankBytes(text);
                const size_t end = lengthWithoutTrailingBlanks(text);
                if (end > lead)
                    tokens.push_back({first + static_cast<int>(rel), lead, end - lead,
                                      kind == LineKind::Comment ? TokComment : TokMarker, 0});
            }
            if (s > 0)
                tokens.push_back(
                    {first, static_cast<size_t>(seg.labelSpan.offset), seg.labelLength, TokLabel, 1});
            for (size_t rel = 0; rel < seg.lines.size(); ++rel) {
                if (seg.lines[rel].kind != LineKind::Command) continue;
                const std::string_view text = seg.line(static_cast<int>(rel));
                // The command word's span comes from splitting the line; a line that splits into
                // nothing gives no token.
                splitCommandLine(text, 0, split);
                if (split.empty()) continue;
                const CommandWord word = commandWord(text, split);
                tokens.push_back(
                    {first + static_cast<int>(rel), word.begin, word.name.size(), TokCommand, 0});
            }
            // Reference lines are relative to the segment, so its first line is added.
            for (const LabelRef& r : seg.refs)
                tokens.push_back({first + r.span.line, static_cast<size_t>(r.span.offset),
                                  static_cast<size_t>(r.span.length), TokLabel, 0});
            std::sort(tokens.begin() + static_cast<long>(begin), tokens.end(),
                      [](const Token& a, const Token& b) {
                          return a.line != b.line ? a.line < b.line : a.offset < b.offset;
                      });
        }
        std::vector<long long> data;
        // The previous kept token's line, start and end, used for the relative encoding and the
        // overlap test.
        int lastLine = 0;
        long long lastStart = 0;
        size_t lastEnd = 0;
        int lastTokenLine = -1;
        for (const Token& t : tokens) {
            // Zero-length tokens are skipped, and so is a token that starts inside the last one
            // kept on its line.
            if (t.length == 0) continue;
            if (t.line == lastTokenLine && t.offset < lastEnd) continue;  // overlaps the one before
            const std::string_view text = m.lineText(t.line);
            const long long start = unitsOfByteOffset(text, t.offset, units);
            const long long length = unitsOfByteOffset(text, t.offset + t.length, units) - start;
            data.insert(data.end(),
                        {t.line - lastLine, t.line == lastLine ? start - lastStart : start, length,
                         static_cast<long long>(t.type), static_cast<long long>(t.modifiers)});
            lastLine = t.line, lastStart = start, lastEnd = t.offset + t.length, lastTokenLine = t.line;
        }
        return {{"data", data}};
    }
};

Server::Server(ServerSetup setup, Sender send)
    : impl_(std::make_unique<Impl>()) {
    impl_->setup = std::move(setup);
    impl_->send = std::move(send);
}

Server::~Server() = default;

void Server::handle(std::string_view body) { impl_->handle(body); }

// A framing failure has no id to answer, so it is reported as a parse error with a null id.
void Server::badHeader(const std::string& why) { impl_->fail(nullptr, kParseError, "Parse error: " + why); }

bool Server::exited() const { return impl_->exited; }

int Server::exitCode() const { return impl_->exitCode; }

}  // namespace ms::lsp
