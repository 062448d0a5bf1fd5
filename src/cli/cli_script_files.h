#pragma once
// Script files named on the command line of the whole-script subcommands (convert, tidy): a
// folder stands for every *.txt below it (any letter case of ".txt", sorted by path, symbolic
// links to folders not followed); a file stands for itself. Paths that do not exist as written
// are resolved without regard to ASCII case.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_command.h"

namespace ms::cli {

// Expands paths into files; a path that is neither a file nor a folder is reported in *missing.
std::vector<std::string> collectScriptFiles(const Args& paths, std::vector<std::string>* missing);

// Empty when the bytes read as GBK text (decodeFileBytes's rule); else what they read as, such as
// "UTF-16LE". Rewriting such a file as GBK bytes would mix two encodings in one file.
std::string notGbkText(std::string_view bytes);

// Reads each file, lets transform produce the new bytes and a summary, writes the file back
// atomically when the bytes changed, and prints "path: summary" on stderr. A file that cannot
// be read, is not GBK text or cannot be written is reported and left untouched; the others go
// on. Returns 0 when every file succeeded, else 1.
using FileTransform = std::function<std::string(const std::string& bytes, std::string& summary)>;
int rewriteFiles(const std::vector<std::string>& files, const FileTransform& transform);

// Standard input as GBK script text; false (with the message printed) for other text.
bool readScriptStdin(std::string& bytes);

}  // namespace ms::cli
