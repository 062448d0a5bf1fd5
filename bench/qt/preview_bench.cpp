// The dialog preview on every editor update (offscreen):
//  - Reading the dialog after the locked line from a 4 MB script, a piece at a time as the
//    preview does, next to converting the whole rest of the script and cutting it (the plain
//    way). Locked near the start, so the rest is long.
//  - The preview's answer to an update that leaves the dialog text unchanged (the common case:
//    caret moves) next to a full layout and placement of the same dialog.
// Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

#include "app/qt/app_context.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "preview/dialog_text.h"
#include "preview/qt/dialog_reader.h"
#include "preview/qt/preview_window.h"

namespace {

ms::EditorControl* editor = nullptr;
ms::PreviewWindow* preview = nullptr;

// A real NPC script (GBK) with CR LF line ends.
std::string npcScript() {
    QFile f(
        QStringLiteral(MIRSCRIPT_FIXTURES "/GameM2_PanGu1.76/Mir200/Envir/Market_Def/比奇城/武馆教头-3.txt"));
    if (!f.open(QIODevice::ReadOnly)) return "[@main]\r\nhello <ok/@main>\r\n";
    std::string s;
    for (char c : f.readAll().toStdString()) {
        if (c == '\r') continue;
        if (c == '\n') s += "\r\n";
        else s.push_back(c);
    }
    return s;
}

// Line 7 of the script is "[@所有NPC调用头_返回]", followed by an eight-line dialog.
constexpr int kLockedLine = 7;

void BM_DialogReadInPieces(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ms::readDialogAfter(*editor, kLockedLine));
}

void BM_DialogReadWholeRest(benchmark::State& state) {
    for (auto _ : state) {
        const long start = editor->lineEndPosition(kLockedLine) + 2;
        benchmark::DoNotOptimize(ms::cutDialogText(ms::toGbk(editor->textRange(start, editor->length()))));
    }
}

void BM_ShowUnchangedDialog(benchmark::State& state) {
    const ms::GbkText dialog = ms::readDialogAfter(*editor, kLockedLine);
    preview->showDialog(dialog, 3);
    for (auto _ : state) benchmark::DoNotOptimize(preview->showDialog(dialog, 3));
}

void BM_ShowChangedDialog(benchmark::State& state) {
    const ms::GbkText dialog = ms::readDialogAfter(*editor, kLockedLine);
    const ms::GbkText other = dialog + " ";
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(preview->showDialog(flip ? dialog : other, 3));
    }
}

BENCHMARK(BM_DialogReadInPieces);
BENCHMARK(BM_DialogReadWholeRest);
BENCHMARK(BM_ShowUnchangedDialog);
BENCHMARK(BM_ShowChangedDialog);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* a, const char* b) {
            if (seconds_.count(a) && seconds_.count(b) && seconds_[b] > 0)
                std::printf("ratio %s / %s = %.6g\n", a, b, seconds_[a] / seconds_[b]);
        };
        ratio("BM_DialogReadInPieces", "BM_DialogReadWholeRest");
        ratio("BM_ShowUnchangedDialog", "BM_ShowChangedDialog");
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("MIRSCRIPT_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ms::initBaseFolder(home.path().toStdString());

    const std::string one = npcScript();
    std::string script;
    while (script.size() < 4u << 20) script += one;
    ms::EditorControl ed;
    ed.setDocumentText(ms::toUtf8(script));
    editor = &ed;
    ms::PreviewLook look;  // no origin or picture, as before start-up
    ms::PreviewWindow window(look, ms::appContext().settings());
    preview = &window;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
