// The script view in the real main window (offscreen):
//  - Typing: one character typed (and taken back) per keystroke in the middle of a 200,000-line
//    and of a 200-line script (the same 200 real lines, repeated), each followed by the refresh
//    pass; only the pass is timed. The figure to watch is the ratio of the median pass, 200,000 /
//    200 lines (it must not grow with the document). For comparison: the same pass preceded by a
//    whole-document style clear, and the editor's own insertion alone.
//  - "到英文" on a 20 MB script made of the real scripts (their commands turned into Chinese
//    names first), from the click to the written-back, refreshed view, next to loading the same
//    text into the editor.
// Ratios are printed at the end (for the keystrokes, of the median pass).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "bench_window.h"
#include "commands/qt/command_set.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "editing/qt/editor_control.h"
#include "script/qt/conversion_runner.h"
#include "script/qt/script_view_controller.h"
#include "script/refresh_window.h"
#include "script/script_converter.h"

namespace {

QTemporaryDir* home = nullptr;
ms::MainWindow* window = nullptr;
std::map<std::string, double> perIteration;  // seconds per iteration by benchmark name

ms::ScriptViewController* view() { return window->findChild<ms::ScriptViewController*>("scriptView"); }

// The real scripts (GBK, no byte-order mark) with CR LF line ends, one after another.
std::string realScripts() {
    std::string all;
    QDirIterator it(QStringLiteral(MIRSCRIPT_FIXTURES), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe")) continue;
        std::string s;
        for (int i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r') continue;
            if (c == '\n') s += "\r\n";
            else s.push_back(c);
        }
        if (!s.empty() && s.substr(s.size() - 2) != "\r\n") s += "\r\n";
        all += s;
    }
    return all;
}

// A script of `lines` lines made of one 200-line block of the real scripts repeated, so the
// lines around the typing point read the same in the short and in the long script.
std::string repeatedBlock(const std::string& source, int lines) {
    std::string block;
    size_t pos = source.find("[@");
    for (int i = 0; i < 200; ++i) {
        size_t end = source.find("\r\n", pos);
        block.append(source, pos, end + 2 - pos);
        pos = end + 2;
    }
    std::string out;
    out.reserve(block.size() * static_cast<size_t>(lines / 200 + 1));
    for (int i = 0; i < lines / 200; ++i) out += block;
    out.resize(out.size() - 2);  // no line end after the last line
    return out;
}

enum class Timed { Pass, WholeClearAndPass, TypingOnly };

// The editor's own insertion in a 200,000-line document runs through megabytes of memory and
// leaves the caches cold for the pass that follows, while in a 200-line document they stay warm.
// Walking a buffer larger than the caches before each timed pass puts both on the same footing,
// so the figure compares the pass itself.
void coolCaches() {
    static std::vector<char> buffer(32u << 20, 1);
    char acc = 0;
    for (size_t i = 0; i < buffer.size(); i += 64) acc = static_cast<char>(acc + buffer[i]++);
    benchmark::DoNotOptimize(acc);
}

void typing(benchmark::State& state, Timed timed) {
    const bool wholeClear = timed == Timed::WholeClearAndPass;
    static const std::string source = realScripts();
    const int lines = static_cast<int>(state.range(0));
    ms::EditorControl* editor = window->editor();
    editor->setDocumentText(ms::toUtf8(repeatedBlock(source, lines)));
    // The view at line 80 of the block in the middle; typing on the line below it.
    const int top = (lines / 2 / 200) * 200 + 80;
    editor->lineScroll(0, -editor->lineCount());
    editor->lineScroll(0, top);
    const long at = editor->positionFromLine(top + 5);
    editor->setSel(at, at);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    std::vector<qint64> samples;
    bool typed = false;
    for (auto _ : state) {
        clock.start();
        if (!typed) editor->insertTextAt(at, "x");
        else editor->send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1);
        typed = !typed;
        if (timed != Timed::TypingOnly) {
            coolCaches();
            clock.start();
        }
        if (wholeClear) editor->clearDocumentStyle();
        if (timed != Timed::TypingOnly) view()->refreshIndex();
        const qint64 ns = clock.nsecsElapsed();
        samples.push_back(ns);
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    // The median: other processes on a shared machine stretch single passes, not the typical one.
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(samples.size() / 2), samples.end());
    const double median = static_cast<double>(samples[samples.size() / 2]) / 1e9;
    state.counters["median_us"] = median * 1e6;
    perIteration[std::string(timed == Timed::Pass ? "pass"
                             : wholeClear         ? "clear"
                                                  : "typing") +
                 std::to_string(lines)] = median;
    editor->setDocumentText({});
}

void BM_KeystrokeRefreshAfterWholeClear(benchmark::State& state) { typing(state, Timed::WholeClearAndPass); }
void BM_KeystrokeEditorInsertOnly(benchmark::State& state) { typing(state, Timed::TypingOnly); }
BENCHMARK(BM_KeystrokeRefreshAfterWholeClear)
    ->Arg(200)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeEditorInsertOnly)
    ->Arg(200)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The headline figure: rounds of 400 keystrokes in the 200-line and then in the 200,000-line
// script, alternating, so that whatever else the machine does in the meantime falls on both.
void BM_KeystrokeRefreshInterleaved(benchmark::State& state) {
    static const std::string source = realScripts();
    const int sizes[2] = {200, 200000};
    const std::string texts[2] = {ms::toUtf8(repeatedBlock(source, sizes[0])),
                                  ms::toUtf8(repeatedBlock(source, sizes[1]))};
    std::vector<qint64> samples[2], control[2];
    ms::EditorControl* editor = window->editor();
    // Control: the same fixed work in the same conditions, that knows nothing of the editor (the
    // split of one window's text). Its ratio shows what the machine's caches and heap add for a
    // process that holds a large document, whatever code runs.
    const std::string window200 = [&] {
        editor->setDocumentText(texts[0]);
        return editor->textRange(editor->positionFromLine(60), editor->lineEndPosition(140));
    }();
    QElapsedTimer clock;
    for (auto _ : state) {
        qint64 round = 0;
        for (int k = 0; k < 2; ++k) {
            editor->setDocumentText(texts[k]);
            const int top = (sizes[k] / 2 / 200) * 200 + 80;
            editor->lineScroll(0, -editor->lineCount());
            editor->lineScroll(0, top);
            const long at = editor->positionFromLine(top + 5);
            editor->setSel(at, at);
            QCoreApplication::processEvents();
            for (int i = 0; i < 400; ++i) {
                if (i % 2 == 0) editor->insertTextAt(at, "x");
                else editor->send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1);
                coolCaches();
                clock.start();
                view()->refreshIndex();
                const qint64 ns = clock.nsecsElapsed();
                samples[k].push_back(ns);
                round += ns;
                coolCaches();
                clock.start();
                benchmark::DoNotOptimize(ms::splitWindowLines(window200));
                control[k].push_back(clock.nsecsElapsed());
            }
        }
        state.SetIterationTime(static_cast<double>(round) / 1e9);
    }
    auto median = [](std::vector<qint64>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return static_cast<double>(v[v.size() / 2]) / 1e9;
    };
    for (int k = 0; k < 2; ++k) {
        perIteration["pass" + std::to_string(sizes[k])] = median(samples[k]);
        perIteration["control" + std::to_string(sizes[k])] = median(control[k]);
        state.counters["median_us_" + std::to_string(sizes[k])] =
            perIteration["pass" + std::to_string(sizes[k])] * 1e6;
    }
    editor->setDocumentText({});
}
BENCHMARK(BM_KeystrokeRefreshInterleaved)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

struct BigScript {
    std::string utf8;  // Chinese-name script, about 20 MB as GBK
    size_t gbkBytes = 0;
    int lines = 0;
};

const BigScript& bigScript() {
    static const BigScript big = [] {
        const std::string source = realScripts();
        ms::ScriptConverter converter(window->commands()->table());
        const std::string chinese =
            converter.convertCommands(source, ms::countEditorLines(source), ms::ConvertDirection::ToChinese);
        std::string gbk;
        while (gbk.size() < (20u << 20)) gbk += chinese;
        BigScript b;
        b.gbkBytes = gbk.size();
        b.lines = static_cast<int>(ms::countEditorLines(gbk));
        b.utf8 = ms::toUtf8(gbk);
        return b;
    }();
    return big;
}

void BM_Load20MB(benchmark::State& state) {
    const BigScript& big = bigScript();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        window->editor()->setDocumentText(big.utf8);
        const qint64 ns = clock.nsecsElapsed();
        total += ns;
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    perIteration["load"] = static_cast<double>(total) / 1e9 / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(big.gbkBytes) / (1 << 20);
    state.counters["lines"] = big.lines;
}

void BM_ToEnglish20MB(benchmark::State& state) {
    const BigScript& big = bigScript();
    ms::ConversionRunner* runner = window->findChild<ms::ConversionRunner*>();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->editor()->setDocumentText(big.utf8);
        window->editor()->lineScroll(0, big.lines / 3);
        QCoreApplication::processEvents();
        QSignalSpy done(runner, &ms::ConversionRunner::finished);
        // The real scripts hold a few bytes that are not GBK (they read as U+FFFD): the run asks
        // whether they may become "?"; the answer is yes, so the whole write-back is measured.
        ms::MessageBoxScript::clear();
        ms::MessageBoxScript::push(QMessageBox::Yes);
        state.ResumeTiming();
        clock.start();
        window->toolbarAction(ms::ToolbarAction::ToEnglish)->trigger();
        if (done.isEmpty()) done.wait(600000);
        const qint64 ns = clock.nsecsElapsed();
        total += ns;
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        state.counters["asked"] = ms::MessageBoxScript::shown().size();
    }
    perIteration["toEnglish"] = static_cast<double>(total) / 1e9 / static_cast<double>(state.iterations());
    window->editor()->setDocumentText({});
}
BENCHMARK(BM_Load20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToEnglish20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    home = &dir;
    auto main = bench::openBenchWindow(dir);
    if (!main) return 1;
    window = main.get();
    std::printf("command table: %d records\n", window->commands()->table().count());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto ratio = [](const char* a, const char* b) {
        if (!perIteration.count(a) || !perIteration.count(b) || perIteration[b] <= 0) return;
        std::printf("%-34s %8.2f  (%.1f us / %.1f us)\n", (std::string(a) + " / " + b).c_str(),
                    perIteration[a] / perIteration[b], perIteration[a] * 1e6, perIteration[b] * 1e6);
    };
    std::printf("\nratios\n");
    ratio("pass200000", "pass200");
    ratio("control200000", "control200");
    ratio("clear200000", "clear200");
    ratio("clear200000", "pass200000");
    ratio("typing200000", "typing200");
    ratio("toEnglish", "load");
    main->close();
    return 0;
}
