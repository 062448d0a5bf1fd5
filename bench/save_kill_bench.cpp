// Saves killed with SIGKILL at random moments, a few hundred times: after each kill the file must
// hold one whole version, or be offered back (and then restored to one whole version); nothing a
// save leaves beside the file may outlive the next save. Two kinds of save: the usual one (a
// temporary file renamed over the file, as the editor saves) and the in-place one (a file with a
// second hard link, overwritten after its old bytes were kept, as for server files shared by
// links). Not a timing benchmark and not part of the test run: run it by hand,
//   save_kill_bench [trials per kind, default 300] [file size in KiB, default 4096]
// It prints the counts and exits 1 when any of them is a fault.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "common/file_io.h"

namespace {

namespace fs = std::filesystem;

size_t gSize = 4096 * 1024;

// Version k of the file: a line naming it, then filler whose length depends on k, so that a
// version cut short or mixed with another one is told apart from every whole one.
std::string version(unsigned k) {
    std::string out = "version " + std::to_string(k) + "\n";
    out.append(gSize + (k % 7) * 1001, static_cast<char>('a' + k % 26));
    return out;
}

bool isWholeVersion(const std::string& bytes) {
    if (!bytes.starts_with("version ")) return false;
    const unsigned k = static_cast<unsigned>(std::strtoul(bytes.c_str() + 8, nullptr, 10));
    return bytes == version(k);
}

size_t othersBeside(const fs::path& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "s.txt" && name != "link.txt" && name != "records") ++n;
    }
    return n;
}

struct Counts {
    int trials = 0;
    int killedMidSave = 0;   // the file was torn: neither old nor new
    int tornNotOffered = 0;  // fault: a torn file without a record to restore it
    int wrongRestores = 0;   // fault: a restore that did not give back a whole version
    int offeredWhole = 0;    // fault: a record offered for a file that was whole
    int tempFilesLeft = 0;   // left beside the file by a kill (the next save removes them)
    int tempFilesKept = 0;   // fault: still there after the next save
    int recordsLeft = 0;     // records of in-place saves the kill left (whole ones go quietly)
};

int recordsIn(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().filename().string().starts_with("save-");
    return n;
}

Counts run(bool inPlace, int trials, std::mt19937& random) {
    Counts c;
    char pattern[] = "/tmp/mirscript-kill-XXXXXX";
    if (!::mkdtemp(pattern)) return c;
    const fs::path folder = pattern;
    const std::string file = (folder / "s.txt").string();
    ms::setUnfinishedSaveFolder((folder / "records").string());
    ms::writeFileAtomic(file, version(0));
    if (inPlace) fs::create_hard_link(file, folder / "link.txt");
    // The kill lands anywhere in the first three saves of the child: the time of one save of
    // this kind is measured first.
    const auto start = std::chrono::steady_clock::now();
    ms::writeFileAtomic(file, version(1));
    ms::writeFileAtomic(file, version(2));
    const long saveUs = std::max<long>(
        1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                      .count() /
                  2);
    std::printf("%s: one save takes about %ld ms\n", inPlace ? "in place" : "replace", saveUs / 1000);
    unsigned next = 3;
    for (int t = 0; t < trials; ++t) {
        const unsigned first = next;
        next += 1000;
        const pid_t child = ::fork();
        if (child == 0) {
            for (unsigned k = first;; ++k) ms::writeFileAtomic(file, version(k));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (3 * saveUs)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++c.trials;
        const bool whole = isWholeVersion(ms::readFileOrEmpty(file));
        c.recordsLeft += recordsIn(folder / "records");
        const std::vector<ms::UnfinishedSave> offered = ms::findUnfinishedSaves();
        if (!whole) {
            ++c.killedMidSave;
            if (offered.empty()) ++c.tornNotOffered;
        } else if (!offered.empty()) {
            ++c.offeredWhole;
        }
        for (const ms::UnfinishedSave& save : offered) {
            std::string error;
            if (!ms::restoreUnfinishedSave(save, &error) || !isWholeVersion(ms::readFileOrEmpty(file)))
                ++c.wrongRestores;
        }
        const size_t left = othersBeside(folder);
        c.tempFilesLeft += static_cast<int>(left);
        if (left > 0) {
            ms::writeFileAtomic(file, version(next++));
            c.tempFilesKept += static_cast<int>(othersBeside(folder));
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return c;
}

void print(const char* kind, const Counts& c) {
    std::printf("%-22s trials %4d  records left %4d  torn %4d  torn and not offered %d  wrong restores %d  "
                "offered though whole %d  temporary files left %d, kept after the next save %d\n",
                kind, c.trials, c.recordsLeft, c.killedMidSave, c.tornNotOffered, c.wrongRestores,
                c.offeredWhole, c.tempFilesLeft, c.tempFilesKept);
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 300;
    if (argc > 2) gSize = static_cast<size_t>(std::atol(argv[2])) * 1024;
    std::mt19937 random(20261214);
    const Counts replaced = run(false, trials, random);
    print("replace (editor save)", replaced);
    const Counts inPlace = run(true, trials, random);
    print("in place (hard link)", inPlace);
    int faults = 0;
    for (const Counts& c : {replaced, inPlace})
        faults += c.tornNotOffered + c.wrongRestores + c.offeredWhole + c.tempFilesKept;
    std::printf("faults: %d\n", faults);
    return faults == 0 ? 0 : 1;
}
