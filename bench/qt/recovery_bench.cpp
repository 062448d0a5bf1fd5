// Recovery copies in the real main window (offscreen):
//  - Keystrokes with recovery on against off: in a 200,000-line script, each keystroke is the
//    editor's insertion (or its removal), the refresh pass and one turn of the event loop (which
//    runs the copy timer). Rounds of about 4 s, off and on alternating, so the copies taken every
//    1.5 s fall inside the "on" rounds; the figure is the mean time per keystroke.
//  - A 20 MB document: the copy taken on the GUI thread (the two halves around the gap, the gap
//    left in the middle by an edit) next to the text taken in one piece (which closes the gap
//    first), and the write of the copy file (header, text, fdatasync, rename), which runs on the
//    writer thread in the program.
// Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"
#include "app/qt/startup.h"
#include "bench_window.h"
#include "common/qt/message_box.h"
#include "common/text_codec.h"
#include "documents/qt/document_controller.h"
#include "documents/qt/recovery_controller.h"
#include "documents/recovery_store.h"
#include "editing/qt/editor_control.h"
#include "editing/qt/editor_snapshot.h"
#include "script/qt/script_view_controller.h"

namespace {

ms::MainWindow* window = nullptr;
QTemporaryDir* home = nullptr;
std::map<std::string, double> figures;  // seconds

ms::ScriptViewController* view() { return window->findChild<ms::ScriptViewController*>("scriptView"); }
ms::RecoveryController* recovery() { return window->findChild<ms::RecoveryController*>("recovery"); }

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
        for (const char c : bytes) {
            if (c == '\r') continue;
            if (c == '\n') s += "\r\n";
            else s.push_back(c);
        }
        all += s;
        if (all.size() >= 2 && all.substr(all.size() - 2) != "\r\n") all += "\r\n";
    }
    return all;
}

// Whole lines of the real scripts repeated up to `lines` lines, as the editor holds them.
std::string scriptOfLines(int lines) {
    static const std::string source = realScripts();
    std::string out;
    int n = 0;
    size_t pos = 0;
    while (n < lines) {
        const size_t end = source.find("\r\n", pos);
        if (end == std::string::npos) {
            pos = 0;
            continue;
        }
        out.append(source, pos, end + 2 - pos);
        pos = end + 2;
        ++n;
    }
    return ms::toUtf8(out);
}

void setRecovery(bool on) {
    if (!on) {
        delete recovery();
        return;
    }
    if (!recovery()) new ms::RecoveryController(*window->documents(), *window->editor(), window);
}

void BM_KeystrokeRecoveryOffOn(benchmark::State& state) {
    ms::EditorControl* editor = window->editor();
    editor->setDocumentText(scriptOfLines(200000));
    const int top = 100080;
    editor->lineScroll(0, -editor->lineCount());
    editor->lineScroll(0, top);
    const long at = editor->positionFromLine(top + 5);
    editor->setSel(at, at);
    QCoreApplication::processEvents();
    qint64 nanos[2] = {0, 0};
    long keys[2] = {0, 0};
    long copies = 0;
    QElapsedTimer clock;
    bool typed = false;
    for (auto _ : state) {
        for (int on = 0; on < 2; ++on) {
            setRecovery(on == 1);
            QCoreApplication::processEvents();
            clock.start();
            while (clock.elapsed() < 4000) {
                if (!typed) editor->insertTextAt(at, "x");
                else editor->send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1);
                typed = !typed;
                view()->refreshIndex();
                QCoreApplication::processEvents();
                ++keys[on];
            }
            nanos[on] += clock.nsecsElapsed();
            if (on == 1) {
                // A copy on disk after the round: the figure includes taking it.
                QDirIterator it(QString::fromStdString(ms::recoveryFolder()), {"*.rec"}, QDir::Files,
                                QDirIterator::Subdirectories);
                copies += it.hasNext();
            }
        }
        state.SetIterationTime(static_cast<double>(nanos[0] + nanos[1]) / 1e9);
    }
    figures["keyOff"] = static_cast<double>(nanos[0]) / 1e9 / static_cast<double>(keys[0]);
    figures["keyOn"] = static_cast<double>(nanos[1]) / 1e9 / static_cast<double>(keys[1]);
    state.counters["us_per_key_off"] = figures["keyOff"] * 1e6;
    state.counters["us_per_key_on"] = figures["keyOn"] * 1e6;
    state.counters["rounds_with_copies"] = static_cast<double>(copies);
    setRecovery(true);
    editor->setDocumentText({});
}
BENCHMARK(BM_KeystrokeRecoveryOffOn)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string twentyMegabytes() {
    static const std::string text = [] {
        std::string s;
        const std::string block = scriptOfLines(20000);
        while (s.size() < (20u << 20)) s += block;
        return s;
    }();
    return text;
}

void BM_Copy20MB(benchmark::State& state) {
    ms::EditorControl* editor = window->editor();
    const std::string text = twentyMegabytes();
    ms::RecoveryInstance instance(ms::recoveryFolder());
    qint64 snapshot = 0, whole = 0, write = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        editor->setDocumentText(text);
        const long middle = editor->length() / 2;
        editor->insertTextAt(middle, "x");  // the gap now sits in the middle
        clock.start();
        std::string copy = ms::editorTextSnapshot(*editor);
        snapshot += clock.nsecsElapsed();
        benchmark::DoNotOptimize(copy.data());

        editor->insertTextAt(middle, "y");
        clock.start();
        std::string inOnePiece = editor->text();  // closes the gap, then copies
        whole += clock.nsecsElapsed();
        benchmark::DoNotOptimize(inOnePiece.data());

        clock.start();
        instance.write(1, ms::RecoveryCopy{"/srv/a.txt", "GBK", middle, {}}, copy, {});
        write += clock.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    const double n = static_cast<double>(state.iterations());
    figures["snapshot20"] = static_cast<double>(snapshot) / 1e9 / n;
    figures["wholeText20"] = static_cast<double>(whole) / 1e9 / n;
    figures["write20"] = static_cast<double>(write) / 1e9 / n;
    state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["snapshot_ms"] = figures["snapshot20"] * 1e3;
    state.counters["whole_text_ms"] = figures["wholeText20"] * 1e3;
    state.counters["write_ms"] = figures["write20"] * 1e3;
    editor->setDocumentText({});
}
BENCHMARK(BM_Copy20MB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    home = &dir;
    auto main = bench::openBenchWindow(dir, true);
    if (!main) return 1;
    window = main.get();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto ratio = [](const char* a, const char* b) {
        if (!figures.count(a) || !figures.count(b) || figures[b] <= 0) return;
        std::printf("%-26s %8.3f  (%.1f us / %.1f us)\n", (std::string(a) + " / " + b).c_str(),
                    figures[a] / figures[b], figures[a] * 1e6, figures[b] * 1e6);
    };
    std::printf("\nratios\n");
    ratio("keyOn", "keyOff");
    ratio("snapshot20", "wholeText20");
    ratio("write20", "snapshot20");
    std::printf("20 MB copy: %.1f ms on the GUI thread, %.1f ms writing on the writer thread\n",
                figures["snapshot20"] * 1e3, figures["write20"] * 1e3);
    for (int i = 1; i <= main->documents()->count(); ++i)
        if (main->documents()->isModified(i)) ms::MessageBoxScript::push(QMessageBox::No);
    main->close();
    return 0;
}
