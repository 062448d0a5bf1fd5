#pragma once
// ProblemListing: the lines `mirscript-cli check` prints for the problems of files, written as the
// problems are found. Text: "PATH:LINE:COLUMN: SEVERITY: MESSAGE [CODE]" (line and column 1-based),
// bytes passed through as they are; JSON: one object per line with the same fields, where bytes
// that are not UTF-8 are replaced; GitHub: one workflow command per line ("::error file=...")
// that annotates a pull request; SARIF: one SARIF 2.1.0 result object per line, for the caller to
// put into the log's results array.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "script/script_diagnostics.h"

namespace ms {

// A path as a SARIF artifact URI: '/' separators, every byte outside the unreserved characters
// percent-encoded.
std::string sarifUri(std::string_view path);

class ProblemListing : public ProblemSink {
public:
    enum class Format { Text, Json, Github, Sarif };
    explicit ProblemListing(Format format = Format::Text, std::string path = {});

    // The path shown on every line.
    const std::string& path() const { return path_; }

    void add(const ProblemView& problem) override;
    void add(const Diagnostic& d);

    size_t count(Severity s) const { return counts_[static_cast<size_t>(s)]; }
    // The lines kept so far, in pieces of at most about a mebibyte: a large listing grows without
    // being copied into ever larger strings.
    const std::vector<std::string>& pieces() const { return pieces_; }

    // From now on the lines go to write a piece at a time, in one piece of memory used again and
    // again, instead of being kept; a write that returns false ends the writing.
    void writeTo(std::function<bool(const std::string&)> write);
    // Writes the lines not written yet; false when a write failed.
    bool flush();

private:
    std::string& room(size_t bytes);

    std::function<bool(const std::string&)> write_;
    bool writeFailed_ = false;

    Format format_;
    std::string path_;
    std::array<size_t, 3> counts_{};
    std::vector<std::string> pieces_;
};

}  // namespace ms
