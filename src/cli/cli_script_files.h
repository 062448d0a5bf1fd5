#pragma once
// Script files named on the command line of the whole-script subcommands (convert, tidy): a
// folder stands for every *.txt below it (any letter case of ".txt", sorted by path; a symbolic
// link met on the way, to a file or a folder, is skipped with a note); a file stands for itself; "-" (or no
// path at all) is standard input. Paths that do not exist as written are resolved without regard to ASCII
// case.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"

namespace ms::cli {

// Expands paths into files. A path that is neither a file nor a folder, and a folder that cannot
// be read (at any depth), is reported as one message in *problems.
std::vector<std::string> collectScriptFiles(const Args& paths, std::vector<std::string>* problems);

// Empty when the bytes read as GBK text (decodeFileBytes's rule); else what they read as, such as
// "UTF-16LE". Rewriting such a file as GBK bytes would mix two encodings in one file.
std::string notGbkText(std::string_view bytes);

// What the whole-script subcommands share: --check (nothing is written; exit 3 when something
// would change) and --output FILE (only with one input).
struct ScriptRunOptions {
    Args paths;
    bool check = false;
    std::string output;
};
void addScriptRunOptions(CLI::App& command, ScriptRunOptions& options);

// Reads each input, lets transform produce the new bytes and a summary, and writes the result
// when the bytes changed: in place, to --output, or to standard output for standard input. Prints
// "path: summary" per file and, for several files, how many were rewritten. A file that cannot be
// read, is not GBK text or cannot be written is reported and left untouched; the others go on.
// Returns 0, 1 when any input failed, 2 for bad usage, 3 when --check found a change.
using FileTransform = std::function<std::string(const std::string& bytes, std::string& summary)>;
int rewriteScripts(const ScriptRunOptions& options, const FileTransform& transform);

// Standard input as GBK script text; false (with the message printed) for other text.
bool readScriptStdin(std::string& bytes);

}  // namespace ms::cli
