/*
 * MessageReader::next consumes buffered bytes in one of three phases: dropping the rest of a
 * refused body, waiting for a body whose header is already read, or parsing the next header block.
 * takeBody hands out the body once enough bytes are held.
 */
#include "lsp/lsp_framing.h"

#include <cstdlib>

#include "common/gbk_text.h"

namespace ms::lsp {

MessageReader::Result MessageReader::next(std::string& body, std::string* error) {
    // skip_ can be larger than the buffer, so dropping goes on over later feeds before anything
    // else is read.
    if (skip_ > 0) {
        const size_t n = std::min(skip_, buffer_.size());
        buffer_.erase(0, n);
        skip_ -= n;
        if (skip_ > 0) return Result::NeedMore;
    }
    if (pending_ >= 0) return takeBody(body);
    const size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        // A header block is a few dozen bytes: a long run without its end is not one.
        if (buffer_.size() > 65536) {
            buffer_.clear();
            if (error) *error = "a header block without its end";
            return Result::BadHeader;
        }
        return Result::NeedMore;
    }
    long long length = -1;
    bool usable = true;
    size_t start = 0;
    while (start < end) {
        size_t lineEnd = buffer_.find("\r\n", start);
        if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
        const std::string_view line(buffer_.data() + start, lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsIgnoreCase(line.substr(0, colon), "Content-Length")) {
            const std::string value = trimBlanks(line.substr(colon + 1));
            char* stop = nullptr;
            length = value.empty() ? -1 : std::strtoll(value.c_str(), &stop, 10);
            // An empty value, trailing characters or a negative number spoil the block even if
            // another Content-Length line follows; among valid lines the last one wins.
            if (value.empty() || *stop != '\0' || length < 0) usable = false;
        }
        start = lineEnd + 2;
    }
    // The header block is consumed before it is judged, so the next call starts after it.
    buffer_.erase(0, end + 4);
    if (!usable || length < 0) {
        if (error) *error = "a header block without a usable Content-Length";
        return Result::BadHeader;
    }
    if (static_cast<unsigned long long>(length) > kMaxMessageBytes) {
        // The refused body's bytes are dropped through skip_ rather than parsed as a header.
        skip_ = static_cast<size_t>(length);
        if (error) *error = "a message of " + std::to_string(length) + " bytes, more than the server takes";
        return Result::BadHeader;
    }
    pending_ = length;
    return takeBody(body);
}

MessageReader::Result MessageReader::takeBody(std::string& body) {
    if (buffer_.size() < static_cast<size_t>(pending_)) return Result::NeedMore;
    body.assign(buffer_, 0, static_cast<size_t>(pending_));
    buffer_.erase(0, static_cast<size_t>(pending_));
    pending_ = -1;
    return Result::Message;
}

std::string frameMessage(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace ms::lsp
