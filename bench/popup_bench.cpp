// One popup refresh against a 5,000-command table, next to one plain scan of all initials for
// the same word (the least any refresh must do). Prints the ratio refresh / scan per case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "commands/command_table.h"
#include "editing/popup_state.h"

namespace {

constexpr int kRecords = 5000;

// Initials of 2 to 8 upper-case letters, a few with a two-byte character, and usage counts:
// most commands never used, some a little, a few a lot.
ms::CommandTable makeTable() {
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> length(2, 8), letter(0, 25), percent(0, 99), small(1, 20),
        big(50, 5000);
    ms::CommandTable table;
    for (int i = 0; i < kRecords; ++i) {
        ms::CommandRecord r;
        int n = length(rng);
        for (int k = 0; k < n; ++k) r.initials.push_back(static_cast<char>('A' + letter(rng)));
        if (percent(rng) < 5) r.initials.insert(0, "\xb2\xe2");
        r.keyword = "COMMAND" + std::to_string(i);
        r.chineseName = "\xc3\xfc\xc1\xee" + std::to_string(i);
        int p = percent(rng);
        r.usageCount = p < 70 ? 0 : p < 95 ? small(rng) : big(rng);
        table.records().push_back(std::move(r));
    }
    return table;
}

const ms::CommandTable& table() {
    static const ms::CommandTable t = makeTable();
    return t;
}

// The baseline: every record's initials searched once for the (upper-case) word, raw bytes.
void scan(benchmark::State& state, std::string word) {
    const auto& records = table().records();
    for (auto _ : state) {
        int found = 0;
        for (const ms::CommandRecord& r : records) found += r.initials.find(word) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

void refresh(benchmark::State& state, std::string linePrefix) {
    ms::PopupState popup;
    for (auto _ : state) {
        ms::RefreshResult result = ms::refreshPopup(popup, table(), linePrefix);
        benchmark::DoNotOptimize(result);
    }
    state.counters["matches"] = popup.matchCount;
}

// Case name -> (baseline word, line prefix typed).
const std::map<std::string, std::pair<std::string, std::string>> kCases = {
    {"two_letters", {"JC", "jc"}},
    {"three_letters", {"JCX", "  jcx"}},
    {"no_match", {"QQQQ", "qqqq"}},
    {"H_prefix_all_match", {"", "H."}},
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nrefresh / plain scan of all initials (%d records):\n", kRecords);
        for (const auto& [name, unused] : kCases) {
            double s = times_["scan/" + name], r = times_["refresh/" + name];
            if (s > 0)
                std::printf("  %-20s %.2fx  (scan %.1f us, refresh %.1f us)\n", name.c_str(), r / s, s / 1000,
                            r / 1000);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const auto& [name, c] : kCases) {
        benchmark::RegisterBenchmark(("scan/" + name).c_str(), scan, c.first)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("refresh/" + name).c_str(), refresh, c.second)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
