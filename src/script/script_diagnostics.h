#pragma once
// Problems of one script, each with a stable code, a default severity, a position and a message
// in Chinese (UTF-8). Codes: undefined-label, duplicate-label, missing-file, empty-condition,
// unbalanced-tag (errors); unknown-command, wrong-section, argument-count (warnings);
// unused-label, not-gbk (notes). A ";mirscript-disable-next-line CODE..." comment silences the
// codes on the line below it, ";mirscript-disable CODE..." silences them in the whole file; with
// no code named, every code is silenced. What lies outside the file (called files, callers,
// whether a path exists) comes from a LabelScope; the default scope knows only the file itself.
#include <string>
#include <string_view>
#include <vector>

#include "script/command_catalog.h"
#include "script/script_model.h"

namespace ms {

enum class Severity { Error, Warning, Note };
std::string_view severityName(Severity s);  // "error", "warning", "note"

struct Diagnostic {
    std::string code;
    Severity severity = Severity::Error;
    int line = 0;         // 0-based editor line
    int column = 0;       // 0-based, in characters
    int length = 0;       // characters
    std::string message;  // UTF-8

    bool operator==(const Diagnostic&) const = default;
};

Severity defaultSeverity(std::string_view code);

class LabelScope {
public:
    virtual ~LabelScope() = default;
    enum class Target { Unknown, Missing, Present };
    // Labels defined in the files this one calls or is called from.
    virtual bool defines(std::string_view /*key*/) const { return false; }
    // The labels of this file whose blocks NPCs copy in by #CALL; empty when no NPC does.
    virtual const std::vector<std::string>& copiedBlocks() const {
        static const std::vector<std::string> none;
        return none;
    }
    // Whether the NPCs that copy in the block of label head have the label key: Missing when one
    // of them has not (*lacking gets that script's path below the root, UTF-8), Present when each
    // has or may get it from a call that cannot be followed.
    virtual Target definesInBlock(std::string_view /*head*/, std::string_view /*key*/,
                                  std::string* /*lacking*/) const {
        return Target::Unknown;
    }
    // Labels of this file that other files refer to.
    virtual bool uses(std::string_view /*key*/) const { return false; }
    // Whether a #CALL's file exists, and (when it does) whether it holds the called label.
    virtual Target callTarget(const FileCall& /*call*/, bool* /*hasLabel*/) const { return Target::Unknown; }
    virtual bool reportUndefined() const { return true; }
    // False for the global scripts, whose labels the engine enters by itself.
    virtual bool reportUnused() const { return true; }
    // True for a file of called blocks ("[@name] { ... }"): each block is copied into its caller
    // on its own, so the same label in two blocks is no duplicate.
    virtual bool blockScoped() const { return false; }
    // Whether QManage, where "GMEXECUTE 开始提问 @x" runs @x, defines the label.
    virtual Target managerDefines(std::string_view /*key*/) const { return Target::Unknown; }
};

// One problem as the checks find it. The views are valid only while ProblemSink::add runs.
struct ProblemView {
    std::string_view code;
    Severity severity = Severity::Error;
    int line = 0;              // 0-based editor line
    int column = 0;            // 0-based, in characters
    int length = 0;            // characters
    std::string_view message;  // UTF-8
};

// Takes the problems one at a time, for a caller that turns them straight into something else
// (a listing) instead of keeping a Diagnostic with two strings for each.
class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    virtual void add(const ProblemView& problem) = 0;
};

// Every problem of the script, sorted by line and column. commands is the command table of the
// engine the script is checked for (the only thing the checks read of it: find and empty); with
// none, or an empty one, nothing is said about commands.
std::vector<Diagnostic> diagnoseScript(const ScriptModel& model, const LabelScope& scope,
                                       const CommandCatalog* commands = nullptr);
// The same problems in the same order, handed to sink.
void diagnoseScript(const ScriptModel& model, const LabelScope& scope, ProblemSink& sink,
                    const CommandCatalog* commands = nullptr);
// The problems inside segments [first, first + count) only: what a view refreshes after an edit.
std::vector<Diagnostic> diagnoseSegments(const ScriptModel& model, int first, int count,
                                         const LabelScope& scope, const CommandCatalog* commands = nullptr);

// The note for a file read as something other than GBK (encoding: "UTF-8", "UTF-16").
Diagnostic notGbkDiagnostic(std::string_view encoding);
// The note for a file with NUL bytes that is not UTF-16: not a script, so not checked.
Diagnostic binaryFileDiagnostic();
// A missing file named by a line of an NPC or map list (or a quick-open path).
Diagnostic missingFileDiagnostic(int line, int column, int length, std::string_view pathUtf8);

}  // namespace ms
