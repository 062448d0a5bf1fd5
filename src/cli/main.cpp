/*
 * Runs mirscript-cli. Commands register into a name-to-Entry map through Registrar. main then adds
 * one CLI11 subcommand per entry and keeps the runner each entry's setup returns. It parses the
 * arguments and calls the runner of the single chosen subcommand. fail and usage print a one-line
 * message to stderr and return the exit codes. readInput and writeOutput treat "-" (and, for
 * output, an empty path) as the standard streams. locations() works out the base folder and
 * settings once, on first use.
 */
#include <CLI/CLI.hpp>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/base_folder.h"
#include "cli/cli_command.h"
#include "common/file_io.h"
#include "common/file_platform.h"
#include "common/settings.h"
#include "mirscript_version.h"

namespace ms::cli {

namespace {
struct Entry {
    std::string description;
    SetupFn setup;
};
// A function-local static exists on first call, so a Registrar constructed during static
// initialization of another file can always insert into it.
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}

// Turns CR and LF into spaces and trims trailing spaces, so every message stays one stderr line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
}  // namespace

Registrar::Registrar(const char* name, const char* description, SetupFn setup) {
    // Registering a name twice keeps the later entry.
    commands()[name] = {description, setup};
}

// Like usage, but returns kExitFailure: the input was unusable rather than the command line wrong.
int fail(const std::string& message) {
    std::fprintf(stderr, "mirscript-cli: %s\n", oneLine(message).c_str());
    return kExitFailure;
}

int usage(const std::string& message) {
    std::fprintf(stderr, "mirscript-cli: %s\n", oneLine(message).c_str());
    return kExitUsage;
}

std::string executableFolder() { return ms::platform::executableFolder(); }

const Locations& locations() {
    // Runs once, on the first call. Any notice from establishLocations is printed once, to stderr.
    static const Locations chosen = [] {
        std::string notice;
        Locations found = establishLocations(executableFolder(), &notice);
        if (!notice.empty()) std::fprintf(stderr, "mirscript-cli: %s\n", notice.c_str());
        return found;
    }();
    return chosen;
}

std::string baseFolder() { return locations().baseFolder; }

std::string dataFilePassword() { return locations().settings().commandPassword(); }

// Reads standard input in 64 KiB chunks. As soon as the total would pass maxBytes, it clears what
// was read and returns false.
bool readStdin(std::string& data, size_t maxBytes) {
    data.clear();
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (data.size() + n > maxBytes) {
            data.clear();
            return false;
        }
        data.append(buf, n);
    }
    return true;
}

bool writeStdout(const std::string& bytes) {
    // The flush makes a failure of buffered output show here rather than at exit.
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool readInput(const std::string& path, std::string& bytes, std::string* error, size_t maxBytes) {
    if (path != "-") return readFileBytes(path, bytes, error, maxBytes);
    if (readStdin(bytes, maxBytes)) return true;
    if (error)
        *error = "standard input: holds more than " + std::to_string(maxBytes >> 20) + " MiB; not read";
    return false;
}

bool writeOutput(const std::string& path, const std::string& bytes, std::string* error) {
    // An empty path or "-" means standard output; any other path is written through
    // writeFileAtomic.
    if (!path.empty() && path != "-") return writeFileAtomic(path, bytes, error);
    if (writeStdout(bytes)) return true;
    if (error) *error = "cannot write to standard output";
    return false;
}

}  // namespace ms::cli

int main(int argc, char** argv) {
    using namespace ms::cli;
#ifdef _WIN32
    // The narrow arguments are in the ANSI code page, which cannot hold every file name; file names
    // travel as UTF-8 everywhere else in the program.
    const std::vector<std::string> utf8Arguments = ms::platform::commandLineArguments();
    // These pointers point into utf8Arguments' strings, so both vectors must live until parsing
    // ends; they do, as locals of main.
    std::vector<char*> utf8Argv;
    for (const std::string& argument : utf8Arguments) utf8Argv.push_back(const_cast<char*>(argument.c_str()));
    utf8Argv.push_back(nullptr);
    // When the platform gives no arguments, the original argc and argv stay in use.
    if (!utf8Arguments.empty()) {
        argc = static_cast<int>(utf8Arguments.size());
        argv = utf8Argv.data();
    }
    // Scripts pass through "-" byte for byte: text mode would turn every LF into CR LF on the way
    // out and drop the CR of CR LF on the way in. Messages end their lines as on Linux.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
#endif
    CLI::App app("Converts, tidies and inspects GBK NPC scripts and command data files.", "mirscript-cli");
    app.set_version_flag("--version", std::string("mirscript-cli ") + MIRSCRIPT_VERSION);
    app.footer("Scripts larger than " + std::to_string(ms::kMaxScriptFileBytes >> 20) +
               " MiB (the editor's limit too), and FIFOs, devices and folders in place of a script, "
               "are refused with a message.\nExit status: 0 success, 1 unusable input, 2 bad usage, 3 when "
               "--check finds a file that would change; check: 1 when it finds errors, 4 when a file "
               "cannot be read or the listing cannot be written.");
    // Exactly one subcommand is required.
    app.require_subcommand(1, 1);
    std::map<std::string, std::function<int()>> runners;
    for (const auto& [name, entry] : commands())
        runners[name] = entry.setup(*app.add_subcommand(name, entry.description));
    // A first word that is neither an option nor a known command gets this message instead of
    // CLI11's.
    if (argc >= 2 && argv[1][0] != '-' && !runners.count(argv[1]))
        return usage(std::string("unknown command '") + argv[1] + "' (see mirscript-cli --help)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();  // the chosen subcommand's usage when one was named
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string where;
        // where is "vars: " when a subcommand was parsed. The substr below drops the ": " to
        // suggest "mirscript-cli vars --help".
        for (const CLI::App* sub : app.get_subcommands()) where = sub->get_name() + ": ";
        return usage(where + e.what() + " (see mirscript-cli " +
                     where.substr(0, where.size() ? where.size() - 2 : 0) + (where.empty() ? "" : " ") +
                     "--help)");
    }
    // require_subcommand(1, 1) leaves one subcommand here, so this returns its runner's status.
    for (const CLI::App* sub : app.get_subcommands()) return runners[sub->get_name()]();
    return usage("no command given (see mirscript-cli --help)");
}
