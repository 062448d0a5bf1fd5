#pragma once
// Subcommands of mirscript-cli register themselves from their own files on one shared CLI11
// parser. Conventions: script bytes are GBK; "-" names standard input or output wherever a file
// is read or written; exit 0 on success, 1 for unreadable or unusable input, 2 for bad usage, 3
// when --check finds a file that would change (check: 4 when a file cannot be read or its
// listing cannot be written); each failure is one line on stderr naming the file. Scripts larger
// than kMaxScriptFileBytes (common/file_io.h) are refused, as the editor refuses them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ms {
struct Locations;
}

namespace ms::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWouldChange = 3;
// check only: an input or output failure (a file that cannot be read, a listing not written).
inline constexpr int kExitInputOutput = 4;

using Args = std::vector<std::string>;
// Declares a subcommand's options on its parser and returns what runs it once they are parsed.
using SetupFn = std::function<int()> (*)(CLI::App& command);

struct Registrar {
    Registrar(const char* name, const char* description, SetupFn setup);
};

int fail(const std::string& message);   // prints "mirscript-cli: message", returns 1
int usage(const std::string& message);  // prints "mirscript-cli: message", returns 2

// Folder of the running executable, with no trailing "/".
std::string executableFolder();
// Where the editor keeps its settings and finds its data (app/base_folder.h), chosen once per run;
// a redirected portable jbpz.ini is told on standard error.
const Locations& locations();
// locations().baseFolder, with a trailing "/": jbpz.ini and the usage files.
std::string baseFolder();
// The data-file password configured in the base folder's jbpz.ini ("mm"), or the built-in one.
std::string dataFilePassword();
// Standard input whole (binary); false when it holds more than maxBytes.
bool readStdin(std::string& data, size_t maxBytes = SIZE_MAX);
bool writeStdout(const std::string& bytes);
// A file's bytes, or standard input for "-"; false with *error naming it.
bool readInput(const std::string& path, std::string& bytes, std::string* error, size_t maxBytes = SIZE_MAX);
// Writes bytes to a file (a save that keeps its identity) or, for "" and "-", to standard output.
bool writeOutput(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace ms::cli

#define MS_CLI_COMMAND(ident, name, description, setup)                                                      \
    static ::ms::cli::Registrar ident##_registrar(name, description, setup)
