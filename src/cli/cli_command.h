#pragma once
// Subcommands of mirscript-cli register themselves from their own files. Conventions: script
// bytes are GBK; exit 0 on success, 1 for unreadable or unusable input, 2 for bad usage, with
// one line on stderr for either failure.
#include <string>
#include <vector>

namespace ms::cli {

using Args = std::vector<std::string>;  // the words after the subcommand's name
using RunFn = int (*)(const Args& args);

struct Registrar {
    Registrar(const char* name, const char* usage, RunFn run);
};

int fail(const std::string& message);   // prints "mirscript-cli: message", returns 1
int usage(const std::string& message);  // prints "usage: ...", returns 2

// Folder of the running executable, with no trailing "/".
std::string executableFolder();
// The editor's base folder (app/base_folder.h), with a trailing "/": jbpz.ini and the data files.
std::string baseFolder();
// The data-file password configured in the base folder's jbpz.ini ("mm"), or the built-in one.
std::string dataFilePassword();
// Reads all of standard input / writes bytes to standard output (binary).
std::string readStdin();
bool writeStdout(const std::string& bytes);

}  // namespace ms::cli

#define MS_CLI_COMMAND(ident, name, usageText, fn)                                                           \
    static ::ms::cli::Registrar ident##_registrar(name, usageText, fn)
