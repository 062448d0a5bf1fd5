#include "script/problem_listing.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace ms {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;

void appendNumber(std::string& out, int n) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
}

}  // namespace

ProblemListing::ProblemListing(Format format, std::string path)
    : format_(format),
      path_(std::move(path)) {}

std::string& ProblemListing::room(size_t bytes) {
    if (pieces_.empty()) return pieces_.emplace_back();
    std::string& last = pieces_.back();
    if (last.empty() || last.size() + bytes <= kPieceBytes) return last;
    if (write_) {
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
        const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::string& out = room(line.size() + 1);
        out += line;
        out += '\n';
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
