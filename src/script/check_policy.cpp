/*
 * Reads the tree's check settings from TOML into a CheckPolicy, matches excluded paths, and keeps
 * a JSON baseline of accepted problems. policyForFile finds the file with findPolicyFile, loads it
 * with loadPolicy (which reads bytes and hands them to parsePolicy), and switches every code off
 * for an excluded file. PolicySink sits in front of another ProblemSink: each problem gets the
 * policy's severity, may then be absorbed by a Baseline, and can be recorded as a new baseline
 * entry. Line texts for those entries come from LineTexts, built lazily the first time an entry
 * needs one.
 */
#include "script/check_policy.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "common/file_io.h"
#include "common/gbk_text.h"
#include "common/text_codec.h"
#include "common/utf8_path.h"

// Only this file parses TOML, and the Windows build has no library of it: the header-only form
// serves both.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
// With exceptions off, toml::parse returns a parse_result that is tested for success instead of
// throwing.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace ms {

namespace {

// Only ASCII letters change, so GBK bytes (0x80 and above) pass through untouched.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isKnownCode(std::string_view code) {
    const auto& codes = knownProblemCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string where(const toml::node& node) {
    const auto& at = node.source().begin;
    return at.line ? " (第 " + std::to_string(at.line) + " 行)" : std::string();
}

// Strings of an array, each checked by accept; false with a message for anything else.
template <class Accept>
bool stringList(const toml::node& node, std::string_view key, std::string* error, Accept accept) {
    // Stops at the first element that is not a string, or that accept rejects; accept writes its
    // own message, and earlier elements may already have been taken in by accept.
    const toml::array* array = node.as_array();
    if (!array) {
        if (error) *error = std::string(key) + " 应为字符串数组" + where(node);
        return false;
    }
    for (const toml::node& item : *array) {
        const auto* text = item.as_string();
        if (!text) {
            if (error) *error = std::string(key) + " 应为字符串数组" + where(item);
            return false;
        }
        if (!accept(std::string_view(text->get()), item)) return false;
    }
    return true;
}

// Backtracking glob match of p from pi against s from si. A single '*' tries every split up to the
// next '/', and "**" tries every split to the end of s. For example, "*.txt" against "a/x.txt"
// fails: k=0 leaves "a/x.txt" for ".txt", and k=1 meets '/' and stops.
bool matchFrom(std::string_view p, size_t pi, std::string_view s, size_t si) {
    while (pi < p.size()) {
        if (p[pi] == '*') {
            const bool deep = pi + 1 < p.size() && p[pi + 1] == '*';
            size_t next = pi + (deep ? 2 : 1);
            // "**/" also matches no folder at all.
            if (deep && next < p.size() && p[next] == '/' && matchFrom(p, next + 1, s, si)) return true;
            for (size_t k = si;; ++k) {
                if (matchFrom(p, next, s, k)) return true;
                if (k == s.size() || (!deep && s[k] == '/')) return false;
            }
        }
        if (si == s.size()) return false;
        if (p[pi] == '?') {
            // '?' stands for one character within a folder name, never the separator.
            if (s[si] == '/') return false;
        } else if (foldCase(p[pi]) != foldCase(s[si])) {
            return false;
        }
        ++pi, ++si;
    }
    // The pattern is used up here, so the path must be used up too: "a*" matches "abc" but "a"
    // does not.
    return si == s.size();
}

}  // namespace

const std::vector<std::string_view>& knownProblemCodes() {
    // The single list that isKnownCode, the starter file and the exclusion of a whole file all
    // draw on.
    static const std::vector<std::string_view> codes = {"undefined-label",       "duplicate-label",
                                                        "missing-file",          "empty-condition",
                                                        "unbalanced-tag",        "unknown-command",
                                                        "wrong-section",         "argument-count",
                                                        "unused-label",          "not-gbk",
                                                        "unknown-item",          "unknown-monster",
                                                        "unknown-map",           "unknown-magic",
                                                        "broken-map-link",       "unwritten-variable",
                                                        "unread-variable",       "undeclared-variable",
                                                        "variable-out-of-range", "shared-variable"};
    return codes;
}

std::optional<Severity> CheckPolicy::apply(std::string_view code, Severity found) const {
    // A disabled code is dropped before any override, so disable wins over a severity entry.
    if (disabled.count(code)) return std::nullopt;
    Severity s = found;
    if (auto it = severity.find(code); it != severity.end()) s = it->second;
    // Promotion comes after the override, so a code explicitly set to warning still ends as an
    // error when warnings-as-errors is on.
    if (warningsAsErrors && s == Severity::Warning) s = Severity::Error;
    return s;
}

bool CheckPolicy::excludes(std::string_view relativePath) const {
    return std::any_of(exclude.begin(), exclude.end(),
                       [&](const std::string& p) { return pathMatches(p, relativePath); });
}

bool parseSeverityLevel(std::string_view name, std::optional<Severity>& level) {
    // Case-insensitive. "off" yields true with level cleared; an unknown name returns false and
    // leaves level as it was.
    const std::string n = upperAscii(name);
    if (n == "ERROR") level = Severity::Error;
    else if (n == "WARNING") level = Severity::Warning;
    else if (n == "NOTE") level = Severity::Note;
    else if (n == "OFF") level = std::nullopt;
    else return false;
    return true;
}

bool pathMatches(std::string_view pattern, std::string_view path) { return matchFrom(pattern, 0, path, 0); }

std::string findPolicyFile(const std::string& envirUtf8) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path envir = pathFromUtf8(envirUtf8);
    // The Envir folder is tried before its parent, so the nearer file wins; an empty parent path
    // is skipped.
    for (const fs::path& folder : {envir, envir.parent_path()}) {
        if (folder.empty()) continue;
        const fs::path candidate = folder / pathFromUtf8(std::string(kPolicyFileName));
        // Errors land in ec and make is_regular_file false, so an unreadable folder counts as
        // having no file.
        if (fs::is_regular_file(candidate, ec)) return genericUtf8FromPath(candidate);
    }
    return {};
}

bool parsePolicy(std::string_view text, CheckPolicy& policy, std::string* error) {
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        if (error)
            *error = "不是有效的 TOML (第 " + std::to_string(e.source().begin.line) +
                     " 行): " + std::string(e.description());
        return false;
    }
    const toml::table& root = parsed.table();
    // Settings are gathered on a copy and assigned only after every key passes, so a failing file
    // leaves policy untouched.
    CheckPolicy next = policy;
    for (const auto& [key, node] : root) {
        const std::string_view name = key.str();
        if (name == "engine") {
            const auto* value = node.as_string();
            if (!value) {
                if (error) *error = "engine 应为字符串" + where(node);
                return false;
            }
            // disable, extra-commands and exclude add to what the incoming policy holds, while
            // engine and warnings-as-errors replace it.
            next.engine = value->get();
        } else if (name == "disable") {
            if (!stringList(node, name, error, [&](std::string_view code, const toml::node& item) {
                    if (!isKnownCode(code)) {
                        if (error) *error = "未知的检查代码 " + std::string(code) + where(item);
                        return false;
                    }
                    next.disabled.insert(std::string(code));
                    return true;
                }))
                return false;
        } else if (name == "severity") {
            const toml::table* table = node.as_table();
            if (!table) {
                if (error) *error = "severity 应为表" + where(node);
                return false;
            }
            for (const auto& [codeKey, levelNode] : *table) {
                const std::string code(codeKey.str());
                std::optional<Severity> level;
                const auto* levelText = levelNode.as_string();
                // The code is checked before its level, so an unknown code is reported even when
                // its level is also wrong.
                if (!isKnownCode(code)) {
                    if (error) *error = "未知的检查代码 " + code + where(levelNode);
                    return false;
                }
                if (!levelText || !parseSeverityLevel(levelText->get(), level)) {
                    if (error) *error = code + " 的级别应为 error、warning、note 或 off" + where(levelNode);
                    return false;
                }
                // A level re-enables a code that disable or the incoming policy switched off, and
                // "off" switches it off.
                if (level) {
                    next.severity[code] = *level;
                    next.disabled.erase(code);
                } else {
                    next.disabled.insert(code);
                }
            }
        } else if (name == "warnings-as-errors") {
            const auto* value = node.as_boolean();
            if (!value) {
                if (error) *error = "warnings-as-errors 应为 true 或 false" + where(node);
                return false;
            }
            next.warningsAsErrors = value->get();
        } else if (name == "extra-commands") {
            if (!stringList(node, name, error, [&](std::string_view word, const toml::node&) {
                    // Stored upper-cased so a word matches in any letter case.
                    next.extraCommands.push_back(upperAscii(word));
                    return true;
                }))
                return false;
        } else if (name == "exclude") {
            if (!stringList(node, name, error, [&](std::string_view pattern, const toml::node&) {
                    std::string p(pattern);
                    // Backslashes become '/', the only separator pathMatches knows, so
                    // Windows-style patterns still match.
                    std::replace(p.begin(), p.end(), '\\', '/');
                    next.exclude.push_back(std::move(p));
                    return true;
                }))
                return false;
        } else {
            if (error) *error = "未知的设置 " + std::string(name) + where(node);
            return false;
        }
    }
    policy = std::move(next);
    return true;
}

bool loadPolicy(const std::string& pathUtf8, CheckPolicy& policy, std::string* error) {
    std::string bytes, readError;
    if (!readFileBytes(pathUtf8, bytes, &readError)) {
        if (error) *error = readError;
        return false;
    }
    std::string parseError;
    if (!parsePolicy(bytes, policy, &parseError)) {
        if (error) *error = pathUtf8 + ": " + parseError;
        return false;
    }
    // source is set only after a successful parse.
    policy.source = pathUtf8;
    return true;
}

std::optional<CheckPolicy> policyForFile(const std::string& envirUtf8, const std::string& fileUtf8,
                                         std::string* error) {
    if (envirUtf8.empty()) return std::nullopt;
    const std::string file = findPolicyFile(envirUtf8);
    if (file.empty()) return std::nullopt;
    CheckPolicy policy;
    if (!loadPolicy(file, policy, error)) return std::nullopt;
    // An excluded file still gets a policy, but with every known code disabled, so nothing is
    // reported for it.
    if (!fileUtf8.empty() && !policy.exclude.empty()) {
        const std::string below =
            genericUtf8FromPath(pathFromUtf8(fileUtf8).lexically_relative(pathFromUtf8(envirUtf8)));
        if (policy.excludes(below))
            for (std::string_view code : knownProblemCodes()) policy.disabled.insert(std::string(code));
    }
    return policy;
}

std::string starterPolicyText() {
    std::string codes;
    // Every known code becomes a comment line in the starter file, so it lists the same codes
    // isKnownCode accepts.
    for (std::string_view c : knownProblemCodes()) codes += "#   " + std::string(c) + "\n";
    return "# MirScript: how `mirscript-cli check` and the editor check this server's scripts.\n"
           "# It applies to the Envir folder it lies in (or, at the server root, to its Envir).\n"
           "# Command-line flags override what is set here.\n"
           "\n"
           "# The engine the server runs, which decides the commands it accepts: 176, wol, gom, gee,\n"
           "# 996 or gamem2. Without it, the files of the tree tell (check --verbose says which).\n"
           "# engine = \"1.76\"\n"
           "\n"
           "# Codes switched off everywhere. The codes:\n" +
           codes +
           "disable = []\n"
           "\n"
           "# Count warnings as errors, in the listing and the exit status.\n"
           "warnings-as-errors = false\n"
           "\n"
           "# Words a modified engine also accepts as commands.\n"
           "extra-commands = []\n"
           "\n"
           "# Paths below Envir that are not checked (* within a folder name, ** across folders).\n"
           "exclude = []\n"
           "\n"
           "# A level per code: \"error\", \"warning\", \"note\" or \"off\".\n"
           "[severity]\n"
           "# unused-label = \"off\"\n"
           "# unknown-command = \"error\"\n";
}

bool Baseline::load(const std::string& pathUtf8, std::string* error) {
    std::string bytes, readError;
    if (!readFileBytes(pathUtf8, bytes, &readError)) {
        if (error) *error = readError;
        return false;
    }
    std::string parseError;
    if (!parse(bytes, &parseError)) {
        if (error) *error = pathUtf8 + ": " + parseError;
        return false;
    }
    return true;
}

bool Baseline::parse(std::string_view json, std::string* error) {
    // Parsing without exceptions turns malformed JSON into a discarded value, which fails
    // is_object below and gets the same message as a file without a problems array.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    const nlohmann::json* problems = nullptr;
    if (doc.is_object()) {
        auto it = doc.find("problems");
        if (it != doc.end() && it->is_array()) problems = &*it;
    }
    if (!problems) {
        if (error) *error = "不是 mirscript-cli check --write-baseline 写出的基线文件";
        return false;
    }
    // Identical entries are counted, so a baseline listing one problem twice absorbs two matching
    // problems.
    std::map<Entry, int> entries;
    for (const nlohmann::json& p : *problems) {
        if (!p.is_object() || !p.contains("file") || !p.contains("code") || !p.contains("text") ||
            !p["file"].is_string() || !p["code"].is_string() || !p["text"].is_string()) {
            if (error) *error = "基线文件中有不完整的条目";
            return false;
        }
        ++entries[{p["file"].get<std::string>(), p["code"].get<std::string>(), p["text"].get<std::string>()}];
    }
    // The previous content is replaced, not merged, and only when every entry is complete.
    left_ = std::move(entries);
    return true;
}

bool Baseline::absorb(const Entry& problem) {
    auto it = left_.find(problem);
    // Example: with a count of 2, the first two matching problems are absorbed and the third
    // passes on.
    if (it == left_.end() || it->second == 0) return false;
    --it->second;
    return true;
}

std::string Baseline::write(std::vector<Entry> entries) {
    // Sorting keeps the written file in a stable order, whatever the order the problems were found
    // in.
    std::sort(entries.begin(), entries.end());
    nlohmann::json problems = nlohmann::json::array();
    for (const Entry& e : entries) problems.push_back({{"file", e.file}, {"code", e.code}, {"text", e.text}});
    nlohmann::json doc = {{"version", 1}, {"problems", std::move(problems)}};
    // With the replace handler, invalid UTF-8 in a text becomes the replacement character instead
    // of throwing.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// starts_ holds the byte offset of each line, counted from 0. "\n", "\r\n" and a lone "\r" each
// end a line; "a\r\nb\rc" gives starts 0, 3 and 5, and a final line end adds an empty last line.
LineTexts::LineTexts(std::string bytes)
    : bytes_(std::move(bytes)) {
    starts_.push_back(0);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i] == '\n') {
            starts_.push_back(i + 1);
        } else if (bytes_[i] == '\r') {
            if (i + 1 < bytes_.size() && bytes_[i + 1] == '\n') ++i;
            starts_.push_back(i + 1);
        }
    }
}

std::string_view LineTexts::line(int number) {
    if (number < 0 || static_cast<size_t>(number) >= starts_.size()) return {};
    const size_t begin = starts_[static_cast<size_t>(number)];
    size_t end = static_cast<size_t>(number) + 1 < starts_.size() ? starts_[static_cast<size_t>(number) + 1]
                                                                  : bytes_.size();
    // The view points into bytes_, so it stays valid only while this LineTexts lives.
    std::string_view text(bytes_.data() + begin, end - begin);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const size_t lead = leadingBlankBytes(text);
    text.remove_prefix(lead);
    return text.substr(0, lengthWithoutTrailingBlanks(text));
}

PolicySink::PolicySink(ProblemSink& next, const CheckPolicy& policy, std::string file, Baseline* baseline,
                       std::vector<Baseline::Entry>* record, std::function<std::string()> readFile)
    : next_(next),
      policy_(policy),
      file_(std::move(file)),
      baseline_(baseline),
      record_(record),
      readFile_(std::move(readFile)) {}

std::string_view PolicySink::lineText(int line) {
    // The file is read on first use only; with no reader, every line text is empty.
    if (!lines_) lines_.emplace(readFile_ ? readFile_() : std::string());
    return lines_->line(line);
}

void PolicySink::add(const ProblemView& problem) {
    // The policy is applied first, so disabled problems are neither absorbed by the baseline nor
    // recorded.
    const std::optional<Severity> severity = policy_.apply(problem.code, problem.severity);
    if (!severity) return;
    if (baseline_ || record_) {
        Baseline::Entry entry{file_, std::string(problem.code), toUtf8(lineText(problem.line))};
        // An absorbed problem is dropped before recording, so only problems not already in the
        // baseline go into record_.
        if (baseline_ && baseline_->absorb(entry)) return;
        if (record_) record_->push_back(std::move(entry));
    }
    ProblemView shown = problem;
    shown.severity = *severity;
    next_.add(shown);
}

void PolicySink::add(const Diagnostic& d) {
    add(ProblemView{d.code, d.severity, d.line, d.column, d.length, d.message});
}

}  // namespace ms
