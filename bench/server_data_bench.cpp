// Reading a server's data (maps, lists, MonItems, the Paradox tables) against reading the bytes of
// the same files alone (the floor: every file has to be read whatever the readers do). The tree is
// the Envir folder named by MIRSCRIPT_SERVER_ENVIR. Reports the ratio as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/utf8_path.h"
#include "server/server_data.h"

namespace {

std::string envir() {
    const char* e = std::getenv("MIRSCRIPT_SERVER_ENVIR");
    return e ? e : "";
}

// Every file the readers open: the sources, and each file of a folder source (MonItems).
const std::vector<std::string>& files() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        const ms::ServerData data = ms::ServerData::load(envir());
        for (const ms::DataSource& s : data.sources()) {
            if (!ms::isDirectory(s.path)) {
                out.push_back(s.path);
                continue;
            }
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(ms::pathFromUtf8(s.path), ec))
                if (e.is_regular_file(ec)) out.push_back(ms::genericUtf8FromPath(e.path()));
        }
        return out;
    }();
    return list;
}

double cpuSecondsSince(std::clock_t start) {
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double gBytesSeconds = 0;

void BM_ReadFileBytes(benchmark::State& state) {
    if (envir().empty()) {
        state.SkipWithError("set MIRSCRIPT_SERVER_ENVIR to a server's Envir folder");
        return;
    }
    const std::vector<std::string>& list = files();
    std::string bytes;
    size_t total = 0;
    std::clock_t start = std::clock();
    for (auto _ : state) {
        total = 0;
        for (const std::string& f : list) {
            ms::readFileBytes(f, bytes);
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
    gBytesSeconds = cpuSecondsSince(start) / static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(list.size());
    state.counters["bytes"] = static_cast<double>(total);
}

void BM_LoadServerData(benchmark::State& state) {
    if (envir().empty()) {
        state.SkipWithError("set MIRSCRIPT_SERVER_ENVIR to a server's Envir folder");
        return;
    }
    size_t names = 0;
    std::clock_t start = std::clock();
    for (auto _ : state) {
        const ms::ServerData data = ms::ServerData::load(envir());
        names = 0;
        for (ms::ServerKind k :
             {ms::ServerKind::Item, ms::ServerKind::Monster, ms::ServerKind::Map, ms::ServerKind::Magic})
            names += data.entries(k).size();
        benchmark::DoNotOptimize(names);
    }
    const double perLoad = cpuSecondsSince(start) / static_cast<double>(state.iterations());
    state.counters["names"] = static_cast<double>(names);
    if (gBytesSeconds > 0) state.counters["ratio_to_bytes"] = perLoad / gBytesSeconds;
}

}  // namespace

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadServerData)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
