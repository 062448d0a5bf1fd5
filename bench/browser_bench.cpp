// Listing a server folder of 20,000 scripts and sorting it by each of the three keys, against a
// plain directory read of the same folder (names only) measured in the same run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "browser/file_listing.h"

namespace {

constexpr int kFiles = 20000;

const std::string& scriptFolder() {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirscript-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        for (int i = 0; i < kFiles; ++i) {
            std::string name = pattern + "/" + (i % 3 == 0 ? "商店-" : "npc-") + std::to_string(i) + ".txt";
            std::ofstream(name, std::ios::binary) << std::string(static_cast<size_t>(i % 977), 'x');
            // Many equal times, as after an unpacked archive: the sort must keep ties in order.
            utimbuf t{1700000000 + (i * 7919) % 5000, 1700000000 + (i * 104729) % 3000};
            ::utime(name.c_str(), &t);
        }
        return pattern;
    }();
    return folder;
}

void BM_PlainDirectoryRead(benchmark::State& state) {
    const std::string& folder = scriptFolder();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_PlainDirectoryRead)->Unit(benchmark::kMillisecond);

// The same read with one stat per name: the least any listing with times and sizes must do.
void BM_DirectoryReadWithStat(benchmark::State& state) {
    const std::string& folder = scriptFolder();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        struct stat st {};
        while (dirent* e = ::readdir(dir))
            if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0) names.emplace_back(e->d_name);
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_DirectoryReadWithStat)->Unit(benchmark::kMillisecond);

void BM_ListFolderAndSortThreeWays(benchmark::State& state) {
    const std::string& folder = scriptFolder();
    for (auto _ : state) {
        ms::Listing l = ms::listFolder(folder);
        if (l.size() != kFiles) state.SkipWithError("wrong file count");
        ms::sortListing(l, ms::SortByCreated);
        ms::sortListing(l, ms::SortByModified);
        ms::sortListing(l, ms::SortBySize);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_ListFolderAndSortThreeWays)->Unit(benchmark::kMillisecond);

void BM_SortThreeWaysOnly(benchmark::State& state) {
    const ms::Listing listed = ms::listFolder(scriptFolder());
    for (auto _ : state) {
        ms::Listing l = listed;
        ms::sortListing(l, ms::SortByCreated);
        ms::sortListing(l, ms::SortByModified);
        ms::sortListing(l, ms::SortBySize);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_SortThreeWaysOnly)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (the median when repeated) so the ratios can be
// printed at the end, in wall time and in CPU time (steadier on a busy machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !times.count(r.run_name.function_name)))
                times[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto base = reporter.times["BM_PlainDirectoryRead"];
    auto ratio = [&](const char* name, const char* label) {
        auto t = reporter.times[name];
        if (base.first > 0 && base.second > 0)
            std::printf("%-40s wall %.2f  cpu %.2f\n", label, t.first / base.first, t.second / base.second);
    };
    std::printf("\nratios to the plain directory read of the same folder:\n");
    ratio("BM_ListFolderAndSortThreeWays", "list + sort by 3 keys");
    ratio("BM_DirectoryReadWithStat", "read + stat per name (reference)");
    ratio("BM_SortThreeWaysOnly", "sort by 3 keys only");
    std::printf("creation time from birth time: %s\n",
                ms::folderRecordsBirthTime(scriptFolder()) ? "yes" : "no (ctime)");
    std::filesystem::remove_all(scriptFolder());
    benchmark::Shutdown();
    return 0;
}
