// Loading a 5,000-record command table, against inflating the same payload alone (the floor:
// the file has to be decompressed whatever the loader does). Reports the ratio as a counter.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "commands/command_table.h"
#include "commands/compressed_block.h"
#include "commands/encrypted_block.h"

namespace {

struct Files {
    std::string data, usage, packed;
};

const Files& files() {
    static Files f = [] {
        std::vector<ms::CommandRecord> records(5000);
        for (size_t i = 0; i < records.size(); ++i) {
            auto& r = records[i];
            r.initials = "JCDJ" + std::to_string(i % 97);
            r.keyword = "CHECKCOMMAND" + std::to_string(i);
            r.chineseName = "\xbc\xec\xb2\xe2\xb5\xc8\xbc\xb6" + std::to_string(i);
            r.explanation = "\xb2\xce\xca\xfd: \xb1\xc8\xbd\xcf\xb7\xfb(> < =) \xb5\xc8\xbc\xb6 \xc0\xfd: "
                            "CHECKLEVELEX > 30";
            r.usageCount = static_cast<int32_t>(i % 13);
        }
        ms::CommandTable t;
        t.records() = records;
        Files out;
        out.packed = ms::packCompressed(ms::formatCommandText(records));
        out.data = ms::encryptBlock(out.packed, ms::kDefaultCommandPassword);
        out.usage = t.usageBytes();
        return out;
    }();
    return f;
}

// Process CPU time: the ratio must not depend on what else the machine is doing.
double cpuSecondsSince(std::clock_t start) {
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double gInflateSeconds = 0;

void BM_InflatePayload(benchmark::State& state) {
    const Files& f = files();
    std::clock_t start = std::clock();
    for (auto _ : state) benchmark::DoNotOptimize(ms::unpackCompressed(f.packed));
    gInflateSeconds = cpuSecondsSince(start) / static_cast<double>(state.iterations());
}

void BM_LoadTable(benchmark::State& state) {
    const Files& f = files();
    ms::CommandTable table;
    std::clock_t start = std::clock();
    for (auto _ : state) {
        table.loadFromBytes(f.data, f.usage);
        benchmark::DoNotOptimize(table.count());
    }
    double perLoad = cpuSecondsSince(start) / static_cast<double>(state.iterations());
    if (gInflateSeconds > 0) state.counters["ratio_to_inflate"] = perLoad / gInflateSeconds;
}

}  // namespace

BENCHMARK(BM_InflatePayload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
