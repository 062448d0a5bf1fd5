#pragma once
// CheckPolicy: what the owner of a server tree decided about the checks, so that the rules fit
// the tree and a CI job: codes switched off, a severity per code, warnings counted as errors,
// command words of a modified engine, paths left out, and the engine profile. It travels with
// the tree as mirscript.toml (in the Envir folder or at the server root; the nearer one wins);
// command-line flags are laid over it. PolicySink applies it to problems as they are found and
// drops the ones a baseline already lists.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_diagnostics.h"

namespace ms {

inline constexpr std::string_view kPolicyFileName = "mirscript.toml";

// Every code a check reports, in the order the help lists them.
const std::vector<std::string_view>& knownProblemCodes();

struct CheckPolicy {
    std::string engine;  // profile name; empty: not chosen here
    std::set<std::string, std::less<>> disabled;
    std::map<std::string, Severity, std::less<>> severity;
    bool warningsAsErrors = false;
    std::vector<std::string> extraCommands;  // upper-cased words the tree's engine also accepts
    std::vector<std::string> exclude;        // patterns over '/'-separated paths below the Envir folder
    std::string source;                      // the file read, empty without one

    // The severity a problem of this code ends with, or nothing when the code is switched off.
    std::optional<Severity> apply(std::string_view code, Severity found) const;
    // Whether a file, given by its path below the Envir folder, is left out.
    bool excludes(std::string_view relativePath) const;

    bool operator==(const CheckPolicy&) const = default;
};

// "error", "warning", "note", or "off" (switched off, as nothing).
bool parseSeverityLevel(std::string_view name, std::optional<Severity>& level);

// The policy file for a tree whose Envir folder is envir: the one in envir, else the one in its
// parent folder. Empty when there is none.
std::string findPolicyFile(const std::string& envirUtf8);
// A missing key keeps the policy's value; a file that is not TOML, an unknown code, level or
// key, or a value of the wrong kind fails with a message naming the file's line.
bool parsePolicy(std::string_view toml, CheckPolicy& policy, std::string* error);
bool loadPolicy(const std::string& pathUtf8, CheckPolicy& policy, std::string* error);
// The settings the editor checks a file with: the tree's file for an Envir folder (nothing when
// there is none, or it cannot be used: *error says why), every code switched off for a file the
// settings leave out.
std::optional<CheckPolicy> policyForFile(const std::string& envirUtf8, const std::string& fileUtf8,
                                         std::string* error);
// The commented starter file `check --init` writes.
std::string starterPolicyText();

// Matches '/'-separated paths: "*" within one folder name, "**" across folders, "?" one
// character; letters without regard to ASCII case, as the server's file system on Windows.
bool pathMatches(std::string_view pattern, std::string_view path);

// A saved listing of problems to accept: each entry is a file (its path below the Envir folder),
// a code and the text of the problem's line (trimmed), so edits above a problem do not break the
// match. Each entry absorbs one problem.
class Baseline {
public:
    struct Entry {
        std::string file, code, text;
        auto operator<=>(const Entry&) const = default;
    };
    bool load(const std::string& pathUtf8, std::string* error);
    bool parse(std::string_view json, std::string* error);
    // True, and the entry is used up, when the baseline holds this problem.
    bool absorb(const Entry& problem);
    static std::string write(std::vector<Entry> entries);

private:
    std::map<Entry, int> left_;
};

// A file's lines by number, for the baseline's line texts; read only when asked.
class LineTexts {
public:
    explicit LineTexts(std::string bytes);
    // The line's text (GBK as in the file, trimmed of blanks and its line end); empty past the end.
    std::string_view line(int number);

private:
    std::string bytes_;
    std::vector<size_t> starts_;
};

// Passes each problem on with the policy's severity, or not at all (switched off, or in the
// baseline); with record set, every problem that passes is also noted there as a baseline entry.
class PolicySink : public ProblemSink {
public:
    PolicySink(ProblemSink& next, const CheckPolicy& policy, std::string file, Baseline* baseline,
               std::vector<Baseline::Entry>* record, std::function<std::string()> readFile);
    void add(const ProblemView& problem) override;
    void add(const Diagnostic& d);

private:
    std::string_view lineText(int line);

    ProblemSink& next_;
    const CheckPolicy& policy_;
    std::string file_;
    Baseline* baseline_;
    std::vector<Baseline::Entry>* record_;
    std::function<std::string()> readFile_;
    std::optional<LineTexts> lines_;
};

}  // namespace ms
