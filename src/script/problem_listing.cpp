/*
 * Formats problems as lines of text, JSON, GitHub workflow commands or SARIF results, counting
 * each by severity. Lines go into pieces of about a mebibyte through room, which starts a new
 * piece or, once writeTo has set a writer, writes the full piece and reuses it. flush writes every
 * piece not yet written and tells whether any write failed; writeTo flushes first and then keeps
 * one reserved piece.
 */
#include "script/problem_listing.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace ms {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;

void appendNumber(std::string& out, int n) {
    char digits[16];
    // Sixteen bytes hold any 32-bit int in decimal, which takes at most 11 characters with the
    // sign.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
}

// A workflow command's data, or (with property set) one of its properties, escaped as the
// runner reads them back.
void appendEscaped(std::string& out, std::string_view text, bool property) {
    for (char c : text) {
        switch (c) {
        // Data escapes "%", CR and LF; a property also escapes ":" and ",", which separate
        // properties, so "a:b" becomes "a%3Ab" in file= but stays as written in the message.
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out += c;
        }
    }
}

}  // namespace

std::string sarifUri(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : path) {
        // Backslashes turn into "/" before the test, so "C:\x y" gives "C%3A/x%20y".
        const unsigned char c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

ProblemListing::ProblemListing(Format format, std::string path)
    : format_(format),
      path_(std::move(path)) {}

std::string& ProblemListing::room(size_t bytes) {
    if (pieces_.empty()) return pieces_.emplace_back();
    std::string& last = pieces_.back();
    // An empty piece takes any line however long, so a line over a mebibyte still lands whole in
    // one piece.
    if (last.empty() || last.size() + bytes <= kPieceBytes) return last;
    if (write_) {
        // Once a write has failed, write_ is no longer called, but the piece is still cleared, so
        // memory stays at one piece.
        writeFailed_ = writeFailed_ || !write_(last);
        last.clear();
        return last;
    }
    // The first piece grows as a string does, so that the listing of a small file stays small.
    pieces_.emplace_back().reserve(kPieceBytes);
    return pieces_.back();
}

void ProblemListing::writeTo(std::function<bool(const std::string&)> write) {
    write_ = std::move(write);
    if (!flush()) return;
    pieces_.resize(1);
    pieces_.front().reserve(kPieceBytes);
}

bool ProblemListing::flush() {
    if (write_)
        for (std::string& piece : pieces_) {
            // Pieces are cleared whether or not their write succeeded; with no writer set nothing
            // is written or cleared, and the result only tells whether an earlier write failed.
            if (!piece.empty()) writeFailed_ = writeFailed_ || !write_(piece);
            piece.clear();
        }
    return !writeFailed_;
}

void ProblemListing::add(const ProblemView& p) {
    ++counts_[static_cast<size_t>(p.severity)];
    if (format_ == Format::Json) {
        nlohmann::ordered_json j = {{"path", path_},
                                    {"line", p.line + 1},
                                    {"column", p.column + 1},
                                    {"severity", std::string(severityName(p.severity))},
                                    {"message", std::string(p.message)},
                                    {"code", std::string(p.code)}};
        // The replace handler puts U+FFFD for bytes that are not UTF-8 instead of throwing.
        const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::string& out = room(line.size() + 1);
        out += line;
        out += '\n';
        return;
    }
    if (format_ == Format::Sarif) {
        const char* level = p.severity == Severity::Error     ? "error"
                            : p.severity == Severity::Warning ? "warning"
                                                              : "note";
        nlohmann::ordered_json region = {{"startLine", p.line + 1}, {"startColumn", p.column + 1}};
        // endColumn is one past the last column: column 4 with length 3 gives startColumn 5 and
        // endColumn 8.
        if (p.length > 0) region["endColumn"] = p.column + 1 + p.length;
        nlohmann::ordered_json j = {
            {"ruleId", std::string(p.code)},
            {"level", level},
            {"message", {{"text", std::string(p.message)}}},
            {"locations",
             {{{"physicalLocation",
                {{"artifactLocation", {{"uri", sarifUri(path_)}}}, {"region", region}}}}}}};
        const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::string& out = room(line.size() + 1);
        out += line;
        out += '\n';
        return;
    }
    if (format_ == Format::Github) {
        const char* command = p.severity == Severity::Error     ? "error"
                              : p.severity == Severity::Warning ? "warning"
                                                                : "notice";
        // The estimate only picks the piece; escaping may add bytes, which the string takes by
        // growing.
        std::string& out = room(path_.size() + p.message.size() + p.code.size() + 64);
        out += "::";
        out += command;
        out += " file=";
        appendEscaped(out, path_, true);
        out += ",line=";
        appendNumber(out, p.line + 1);
        out += ",col=";
        appendNumber(out, p.column + 1);
        if (p.length > 0) {
            out += ",endColumn=";
            appendNumber(out, p.column + 1 + p.length);
        }
        out += ",title=";
        appendEscaped(out, p.code, true);
        out += "::";
        // The message after "::" is escaped as data, so its ":" and "," stay as written.
        appendEscaped(out, p.message, false);
        out += " [";
        appendEscaped(out, p.code, false);
        out += "]\n";
        return;
    }
    const std::string_view severity = severityName(p.severity);
    std::string& out = room(path_.size() + severity.size() + p.message.size() + p.code.size() + 32);
    out += path_;
    out += ':';
    appendNumber(out, p.line + 1);
    out += ':';
    appendNumber(out, p.column + 1);
    out += ": ";
    out += severity;
    out += ": ";
    out += p.message;
    out += " [";
    out += p.code;
    out += "]\n";
}

void ProblemListing::add(const Diagnostic& d) {
    add(ProblemView{d.code, d.severity, d.line, d.column, d.length, d.message});
}

}  // namespace ms
