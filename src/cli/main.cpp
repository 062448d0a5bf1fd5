#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "app/base_folder.h"
#include "cli/cli_command.h"
#include "common/settings.h"

namespace ms::cli {

namespace {
struct Entry {
    std::string usage;
    RunFn run;
};
std::map<std::string, Entry>& commands() {
    static std::map<std::string, Entry> table;
    return table;
}
}  // namespace

Registrar::Registrar(const char* name, const char* usageText, RunFn run) {
    commands()[name] = {usageText, run};
}

int fail(const std::string& message) {
    std::fprintf(stderr, "mirscript-cli: %s\n", message.c_str());
    return 1;
}

int usage(const std::string& message) {
    std::fprintf(stderr, "usage: mirscript-cli %s\n", message.c_str());
    return 2;
}

std::string executableFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string baseFolder() { return baseFolderFor(executableFolder()); }

std::string dataFilePassword() { return ms::Settings::inFolder(baseFolder()).commandPassword(); }

std::string readStdin() {
    std::string data;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
    return data;
}

bool writeStdout(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

}  // namespace ms::cli

int main(int argc, char** argv) {
    using namespace ms::cli;
    auto& table = commands();
    if (argc < 2 || !table.count(argv[1])) {
        std::string all;
        for (auto& [name, entry] : table) all += (all.empty() ? "" : " | ") + name;
        if (argc >= 2) std::fprintf(stderr, "mirscript-cli: unknown command '%s'\n", argv[1]);
        return usage("COMMAND ... (COMMAND: " + all + ")");
    }
    Args args(argv + 2, argv + argc);
    return table[argv[1]].run(args);
}
