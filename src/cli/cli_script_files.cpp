/*
 * Expands command-line paths into script files and runs one byte transform over them for the
 * whole-script subcommands. collectScriptFiles walks folders recursively without following links
 * and sorts the files of each folder argument; rewriteScripts reads each file, refuses text that
 * is not GBK, applies the transform and writes the result back, to --output, or nowhere under
 * --check. Each problem is printed when met and makes the exit status 1 while the remaining files
 * still run. Standard input takes its own path and cannot be mixed with files.
 */
#include "cli/cli_script_files.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/file_text.h"
#include "common/path_resolve.h"
#include "common/utf8_path.h"

namespace ms::cli {

namespace {
namespace fs = std::filesystem;

// Only ASCII capitals are lowered, so ".TXT" and ".Txt" match; a name shorter than four bytes
// never does.
bool hasTxtSuffix(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".txt";
}

void collectFolder(const fs::path& folder, std::vector<std::string>& found,
                   std::vector<std::string>* problems) {
    std::error_code ec;
    // A folder that cannot be opened, or a failed step, ends the loop with ec set; files found
    // before it are kept.
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        // A link inside the tree may have been planted by whoever else can write there, to turn
        // the rewrite of every file against one of the user's own: no link is followed.
        if (it->is_symlink(entryEc)) {
            // A link is reported only when it would have mattered, a ".txt" name or a target that
            // is a folder; other links are skipped silently.
            if (hasTxtSuffix(utf8FromPath(it->path().filename())) || it->is_directory(entryEc))
                std::fprintf(
                    stderr,
                    "mirscript-cli: %s: a symbolic link, skipped (links met in a folder are not followed)\n",
                    utf8FromPath(it->path()).c_str());
            continue;
        }
        // An entry whose status cannot be read fails both tests and is skipped without a message.
        if (it->is_directory(entryEc)) collectFolder(it->path(), found, problems);
        else if (it->is_regular_file(entryEc) && hasTxtSuffix(utf8FromPath(it->path().filename())))
            found.push_back(utf8FromPath(it->path()));
    }
    if (ec && problems)
        problems->push_back(utf8FromPath(folder) + ": cannot read this folder (" + ec.message() + ")");
}
}  // namespace

std::vector<std::string> collectScriptFiles(const Args& paths, std::vector<std::string>* problems) {
    std::vector<std::string> files;
    for (const std::string& given : paths) {
        // A path that exists as written is used as is; otherwise resolvePath tries a
        // case-insensitive match, and that form is what gets opened and printed.
        std::string path = fileExists(given) || isDirectory(given) ? given : resolvePath(given);
        const fs::path native = pathFromUtf8(path);
        std::error_code ec;
        if (fs::is_directory(native, ec)) {
            std::vector<std::string> found;
            collectFolder(native, found, problems);
            // Sorting is per folder argument: separate arguments keep command-line order, and a
            // file named twice is processed twice.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(native, ec)) {
            files.push_back(path);
        } else if (problems) {
            // symlink_status does not follow links, so a dangling link counts as "not a regular
            // file" rather than missing.
            problems->push_back(given + (fs::exists(fs::symlink_status(native, ec))
                                             ? ": is not a regular file"
                                             : ": no such file or folder"));
        }
    }
    return files;
}

std::string notGbkText(std::string_view bytes) {
    const FileEncoding encoding = detectFileEncoding(bytes);
    return encoding.encoding == TextEncoding::Gbk ? std::string() : encodingName(encoding);
}

void addScriptRunOptions(CLI::App& command, ScriptRunOptions& options) {
    command.add_flag("--check", options.check,
                     "Write nothing; exit 3 when a file would change (for version control and CI)");
    command.add_option("-o,--output", options.output, "Write the result to FILE (- for standard output)")
        ->type_name("FILE");
    command
        .add_option("paths", options.paths,
                    "Script files, or folders for every *.txt below them; - or none: "
                    "standard input")
        ->type_name("FILE|FOLDER");
}

int rewriteScripts(const ScriptRunOptions& options, const FileTransform& transform) {
    // No paths, or a lone "-", means standard input; the result goes to --output, or to standard
    // output when none is given.
    if (options.paths.empty() || (options.paths.size() == 1 && options.paths[0] == "-")) {
        std::string text;
        if (!readScriptStdin(text)) return kExitFailure;
        std::string summary;
        std::string out = transform(text, summary);
        // Under --check nothing is written, and 3 is returned only when the transform changed the
        // text.
        if (options.check) return out == text ? 0 : kExitWouldChange;
        std::string error;
        return writeOutput(options.output, out, &error) ? 0 : fail(error);
    }
    if (std::count(options.paths.begin(), options.paths.end(), "-") > 0)
        return usage("standard input (-) cannot be mixed with files");
    std::vector<std::string> problems;
    std::vector<std::string> files = collectScriptFiles(options.paths, &problems);
    // --output needs exactly one argument, and it must be a file; a folder holding a single file
    // is refused too.
    if (!options.output.empty() &&
        (files.size() != 1 || options.paths.size() != 1 || isDirectory(options.paths[0])))
        return usage("--output takes the result of exactly one input file");
    int status = 0;
    // Problems print first and set status 1, but the files that were found still run.
    for (const std::string& p : problems) status = fail(p);
    size_t rewritten = 0;
    for (const std::string& path : files) {
        std::string bytes, error;
        if (!readFileBytes(path, bytes, &error, kMaxScriptFileBytes)) {
            status = fail(error);
            continue;
        }
        if (const std::string what = notGbkText(bytes); !what.empty()) {
            status = fail(path + ": not GBK text (" + what + "); left unchanged");
            continue;
        }
        std::string summary;
        std::string result = transform(bytes, summary);
        const bool changes = result != bytes;
        const bool toOutput = !options.output.empty();
        // In place a file is written only when its bytes change; with --output the result is
        // written even when unchanged.
        if ((changes || toOutput) && !options.check) {
            if (!writeOutput(toOutput ? options.output : path, result, &error)) {
                status = fail(error);
                continue;
            }
        }
        if (changes) ++rewritten;
        // For example, a changed file under --check prints "a.txt: summary (would be rewritten)".
        std::fprintf(stderr, "%s: %s%s\n", path.c_str(), summary.c_str(),
                     !changes        ? " (unchanged)"
                     : options.check ? " (would be rewritten)"
                                     : "");
    }
    // The total shows for several files, or for a folder argument even when it held a single file.
    if (files.size() > 1 || (!files.empty() && isDirectory(options.paths[0])))
        std::fprintf(stderr, "%zu of %zu files %s\n", rewritten, files.size(),
                     options.check ? "would be rewritten" : "rewritten");
    // A failure outranks --check: 1 is returned even when other files would change.
    if (status) return status;
    return options.check && rewritten > 0 ? kExitWouldChange : 0;
}

bool readScriptStdin(std::string& bytes) {
    std::string error;
    if (!readInput("-", bytes, &error, kMaxScriptFileBytes)) {
        fail(error);
        return false;
    }
    const std::string what = notGbkText(bytes);
    if (what.empty()) return true;
    fail("standard input is not GBK text (" + what + ")");
    return false;
}

}  // namespace ms::cli
