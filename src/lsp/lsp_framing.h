#pragma once
// The base protocol's framing: each message is a header block ("Content-Length: N", other fields
// ignored, each line ended by CR LF, the block by an empty line) followed by N bytes of JSON.
// Bytes arrive in any pieces; a header block without a usable length is skipped up to its end
// and reported, so one broken message costs that message and not the session.
#include <cstddef>
#include <string>
#include <string_view>

namespace ms::lsp {

// A message body larger than this is refused (and its bytes skipped): no client sends one.
inline constexpr size_t kMaxMessageBytes = 256u << 20;

class MessageReader {
public:
    void feed(std::string_view bytes) { buffer_.append(bytes); }
    enum class Result { NeedMore, Message, BadHeader };
    // The next whole message's body; BadHeader with *error when a header block could not be used.
    Result next(std::string& body, std::string* error);

private:
    std::string buffer_;
    Result takeBody(std::string& body);
    long long pending_ = -1;  // the length of the body being waited for
    size_t skip_ =
        0;  // body bytes of a refused message still to drop  // body bytes of a refused message still to drop
};

// The framed form of a body.
std::string frameMessage(std::string_view body);

}  // namespace ms::lsp
