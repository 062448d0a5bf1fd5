// Replace-all and the line-end repair on the real code editor (offscreen), against the same work
// done on a plain std::string, so the ratio shows what the editor round trips cost.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "editing/qt/editor_control.h"
#include "editing/qt/editor_text_buffer.h"
#include "script/find_replace.h"
#include "script/line_end_repair.h"

namespace {

// A script of n lines, every second one holding the searched command once.
std::string script(int lines, const char* lineEnd) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += (i % 2 ? "GIVE item 1" : "SENDMSG 5 hello") + std::string(lineEnd);
    return s;
}

ms::EditorControl& editor() {
    // Built on first call, which comes inside RunSpecifiedBenchmarks after main has made the
    // QApplication; all editor benchmarks share this one editor.
    static ms::EditorControl* e = new ms::EditorControl;
    return *e;
}

void BM_ReplaceAllInEditor(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)), "\r\n");
    ms::EditorTextBuffer buffer(editor());
    for (auto _ : state) {
        // Reloading the text untimed gives each timed run the full set of GIVE matches; without
        // it, runs after the first would find none.
        state.PauseTiming();
        editor().setDocumentText(text);
        // The caret goes to 0 so the replace covers the whole document.
        editor().gotoPos(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ms::replaceAllFromCaret(buffer, "GIVE", "TAKE"));
    }
}

void BM_ReplaceAllPlainString(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)), "\r\n");
    for (auto _ : state) {
        std::string s = text;
        int count = 0;
        // The search resumes at p + 4. TAKE is as long as GIVE, so later positions don't shift and
        // a replacement can't start a new match.
        for (size_t p = s.find("GIVE"); p != std::string::npos; p = s.find("GIVE", p + 4)) {
            s.replace(p, 4, "TAKE");
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}

void BM_RepairLineEndsInEditor(benchmark::State& state) {
    // Lone CR line ends give the repair something to change.
    const std::string text = script(static_cast<int>(state.range(0)), "\r");
    for (auto _ : state) {
        state.PauseTiming();
        editor().setDocumentText(text);
        state.ResumeTiming();
        // Timed: reading the whole text out, repairing it and writing it back over a full
        // selection.
        std::string repaired = ms::repairLineEnds(editor().text());
        editor().selectAllText();
        editor().replaceSelection(repaired);
    }
}

void BM_RepairLineEndsPlainString(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)), "\r");
    // The same repair on the string alone, without the editor round trip.
    for (auto _ : state) benchmark::DoNotOptimize(ms::repairLineEnds(text));
}

}  // namespace

BENCHMARK(BM_ReplaceAllInEditor)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllPlainString)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairLineEndsInEditor)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairLineEndsPlainString)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The offscreen platform is set only when none is given.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
