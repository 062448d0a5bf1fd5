#pragma once
// The language server: LSP 3.17 messages in, messages out, over the same script model, checks,
// check settings, label lookup, command help, popup matching and conversion the editor and
// `mirscript-cli check` use. Open documents come from the client (UTF-8, held as GBK); every
// other file of a server tree is read from disk by the editor's decoding rule. Positions are in
// UTF-16 code units unless the client offers UTF-8 ones. The server reads the command table and
// its usage counts and never writes them. Any message is accepted: one that cannot be used gets
// a JSON-RPC error (a request) or is dropped (a notification); none ends the session but "exit".
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ms {
class CommandTable;
class CommandCatalog;
struct CheckPolicy;
}  // namespace ms

namespace ms::lsp {

struct ServerSetup {
    // Command help, completion and conversion; null: the server offers none of them.
    const CommandTable* table = nullptr;
    // The words the scripts of an Envir folder are checked against (envir empty: a file outside
    // any tree), given that tree's settings (null: none). Words the settings add are added after.
    std::function<CommandCatalog(const std::string& envir, const CheckPolicy* policy)> catalogFor;
    std::string version;  // told to the client in serverInfo
};

class Server {
public:
    using Sender = std::function<void(const std::string& body)>;
    Server(ServerSetup setup, Sender send);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // One message body.
    void handle(std::string_view body);
    // A message whose header could not be read: answered as a parse error.
    void badHeader(const std::string& why);
    bool exited() const;
    // 0 after "shutdown" then "exit", 1 for an "exit" without "shutdown".
    int exitCode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ms::lsp
