#pragma once
// Command lines for the system's shell (sh, or cmd.exe on Windows) that start one of our programs
// in a folder with its streams redirected to files. Names are passed as they are: a name holding a
// quote character of that shell is not supported.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/utf8_path.h"

namespace ms::test {

// One argument, quoted for the shell.
inline std::string shellArgument(const std::string& s) {
#ifdef _WIN32
    return "\"" + s + "\"";
#else
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
}

// A path as an argument; made absolute on Windows, where a path without a drive would name
// another drive once the command changes folder. Its "/" separators stay, as the program echoes them.
inline std::string shellPath(const std::string& path) {
#ifdef _WIN32
    return shellArgument(genericUtf8FromPath(std::filesystem::absolute(pathFromUtf8(path))));
#else
    return shellArgument(path);
#endif
}

// "cd folder && " in the shell's own words.
inline std::string inFolder(const std::string& folder) {
#ifdef _WIN32
    return "cd /d " + shellPath(folder) + " && ";
#else
    return "cd " + shellPath(folder) + " && ";
#endif
}

// Sets an environment variable for the program started after it.
inline std::string withVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    return "set \"" + name + "=" + value + "\" && ";
#else
    return name + "=" + shellArgument(value) + " ";
#endif
}

// Runs command; returns the exit status of its last program, or -1 when that did not exit normally.
inline int runShell(const std::string& command) {
    const int raw = std::system(command.c_str());
#ifdef _WIN32
    return raw;
#else
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

}  // namespace ms::test
