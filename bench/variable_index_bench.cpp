// The variable index of a real server tree against the script model it is built on, measured in
// the same run: "x_model" is the index's time over the time the tree's models took to build
// (reading and parsing every script). The tree is the Envir folder named by MIRSCRIPT_BENCH_TREE;
// without it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "script/tree_index.h"
#include "script/variable_index.h"

namespace {

double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void VariableIndexOfTree(benchmark::State& state) {
    const char* root = std::getenv("MIRSCRIPT_BENCH_TREE");
    if (!root || !*root) {
        state.SkipWithError("MIRSCRIPT_BENCH_TREE names no Envir folder");
        return;
    }
    double model = 0, index = 0;
    size_t variables = 0, scripts = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        ms::TreeIndex tree;
        tree.build(root);
        const double t1 = threadSeconds();
        ms::VariableIndex vars;
        vars.build(tree);
        variables = vars.entries().size();
        const double t2 = threadSeconds();
        model += t1 - t0;
        index += t2 - t1;
        scripts = tree.scripts().size();
        benchmark::DoNotOptimize(variables);
    }
    state.counters["scripts"] = static_cast<double>(scripts);
    state.counters["variables"] = static_cast<double>(variables);
    state.counters["model_s"] = model / static_cast<double>(state.iterations());
    state.counters["index_s"] = index / static_cast<double>(state.iterations());
    state.counters["x_model"] = model > 0 ? index / model : 0;
}
BENCHMARK(VariableIndexOfTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
