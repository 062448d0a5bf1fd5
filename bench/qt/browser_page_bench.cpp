// The browser page listing a folder of 20,000 scripts into its file list (read, sort, fill the
// rows), against the core listing and sort of the same folder measured in the same run.
#include <benchmark/benchmark.h>
#include <utime.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "browser/file_listing.h"
#include "browser/qt/file_browser_controller.h"
#include "common/qt/server_root_folder.h"

namespace {

constexpr int kFiles = 20000;

// Builds a folder of kFiles scripts with names, sizes and times that repeat, then a main window
// with a browser controller on its browser page, pointed at that folder. For i = 3 the file is
// "商店-3.txt" with 3 bytes, access time 1700000000 + 3757 and modification time 1700000000 + 2187;
// with only 5000 and 3000 distinct offsets, many files share a time.
struct Setup {
    QTemporaryDir home;
    QTemporaryDir folder;
    ms::MainWindow* window = nullptr;
    ms::FileBrowserController* browser = nullptr;
    Setup() {
        for (int i = 0; i < kFiles; ++i) {
            std::string name = folder.path().toStdString() + "/" + (i % 3 == 0 ? "商店-" : "npc-") +
                               std::to_string(i) + ".txt";
            std::ofstream(name, std::ios::binary) << std::string(static_cast<size_t>(i % 977), 'x');
            utimbuf t{1700000000 + (i * 7919) % 5000, 1700000000 + (i * 104729) % 3000};
            ::utime(name.c_str(), &t);
        }
        // The base folder is set below `home` before the window is constructed.
        ms::initBaseFolder(home.path().toStdString());
        window = new ms::MainWindow;
        browser = new ms::FileBrowserController(*window->controls().browserPage, *window->documents(),
                                                *window->serverRoot(), ms::appContext().settings());
        browser->setCurrentFolder(folder.path().toStdString());
    }
};

// The function-local static is built on the first call only; later calls reuse it.
Setup& setup() {
    static Setup s;
    return s;
}

// Baseline: one core listing and one sort by creation time, the same key BM_PageListFolder uses,
// with no rows filled.
void BM_CoreListAndSort(benchmark::State& state) {
    for (auto _ : state) {
        ms::Listing l = ms::listFolder(setup().folder.path().toStdString());
        ms::sortListing(l, ms::SortByCreated);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_CoreListAndSort)->Unit(benchmark::kMillisecond);

void BM_PageListFolder(benchmark::State& state) {
    // Set once, outside the timed loop, so each iteration lists and sorts by creation time like
    // the baseline.
    setup().browser->setSortMode(ms::SortByCreated);
    for (auto _ : state) setup().browser->listFolder();
}
BENCHMARK(BM_PageListFolder)->Unit(benchmark::kMillisecond);

void BM_PageSortButton(benchmark::State& state) {
    // Listed once, untimed, so each sort acts on a filled list.
    setup().browser->listFolder();
    int mode = 1;
    for (auto _ : state) {
        // From 1 the mode goes 2, 3, 1, 2, ..., so each iteration switches to a mode other than
        // the last one.
        mode = mode % 3 + 1;
        setup().browser->setSortMode(mode);
    }
}
BENCHMARK(BM_PageSortButton)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by function name, from iteration runs only; with repetitions, the last run's value is
    // kept.
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setup();  // the folder is written before any timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, and the base > 0 check then skips the
    // ratios.
    const double base = reporter.cpu["BM_CoreListAndSort"];
    if (base > 0) {
        std::printf("\nCPU-time ratios to the core listing and sort of the same folder:\n");
        std::printf("page lists the folder (read, sort, fill rows): %.2f\n",
                    reporter.cpu["BM_PageListFolder"] / base);
        std::printf("sort button (sort, fill rows, write dqbj):     %.2f\n",
                    reporter.cpu["BM_PageSortButton"] / base);
    }
    // The window is deleted while the QApplication still exists, since Qt widgets must not outlive
    // it.
    delete setup().window;
    benchmark::Shutdown();
    return 0;
}
