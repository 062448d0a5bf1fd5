// What one key costs in the real main window (offscreen), by document size and caret place:
// a 200-line script and a 20 MiB one (the real scripts with CR LF line ends, repeated, as the
// whole-program measurements use), the caret at the end of line 5 (top), of the small script's
// middle line (in the large one, the same line of the copy halfway through), or at the very end
// (both end with the same two lines). Each key goes through the editor's key chain and QScintilla as a typed
// key does, and is timed, in CPU time of the process, until the event loop has handled what
// it caused (the repaint, the popup, the script view). Keys: a letter, Enter, Backspace,
// Delete, Ctrl+V of one script line, and Enter in the command popup (which replaces the typed
// initials with the command). What a key changed is taken back, untimed, before the next one.
// Printed at the end: the median per key and its ratio to the same key at the same place in
// the 200-line script.
// --accessibility-index: every key runs as while a screen reader listens, with the editor
// holding its UTF-16 line index (the platform's events are not raised offscreen).
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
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
#include "script/qt/script_analysis.h"

namespace {

ms::MainWindow* window = nullptr;
std::map<std::string, double> medianMs;  // by "size/place/key"

// The real scripts (GBK, no byte-order mark), CR LF line ends, one after another.
std::string realScripts() {
    std::string all;
    // MIRSCRIPT_FIXTURES in the environment points a build made outside the worktree at them.
    const QString folder = qEnvironmentVariable("MIRSCRIPT_FIXTURES", QStringLiteral(MIRSCRIPT_FIXTURES));
    QDirIterator it(folder, {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xef\xbb\xbf")) continue;
        for (char c : bytes) {
            if (c == '\r') continue;
            if (c == '\n') all += "\r\n";
            else all.push_back(c);
        }
        all += "\r\n";
    }
    // Started at the first label line (what comes before it goes to the end), so the small
    // script holds its first segment whole, as the large one does: a key costs what its segment
    // costs, and a segment cut short by the 200th line would make the small script look cheap.
    const size_t label = all.find("\r\n[@");
    if (label != std::string::npos) all = all.substr(label + 2) + all.substr(0, label + 2);
    return all;
}

// Both documents end with the same lines, so a key at the very end lands in the same place
// (an action section, where the popup offers commands) in either.
constexpr const char* kTail = "[@\xbc\xfc\xc8\xeb]\r\n#ACT\r\n";  // [@键入]
constexpr int kSmallLines = 200;

int lineCountOf(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// How many lines the repeated scripts hold, and how often the large document repeats them.
int sourceLines() {
    static const int n = lineCountOf(realScripts());
    return n;
}
int repeats() {
    static const int n = static_cast<int>((20u << 20) / realScripts().size()) + 1;
    return n;
}

const std::string& documentText(const std::string& size) {
    static const std::string source = realScripts();
    static std::map<std::string, std::string> texts;
    std::string& text = texts[size];
    if (!text.empty()) return text;
    std::string gbk;
    if (size == "200") {
        size_t pos = 0;
        for (int i = 0; i < kSmallLines; ++i) pos = source.find("\r\n", pos) + 2;
        gbk = source.substr(0, pos);
    } else {
        for (int i = 0; i < repeats(); ++i) gbk += source;
    }
    text = ms::toUtf8(gbk + kTail);
    return text;
}
double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void settle() {
    // Twice: what the first round posts (a zero-time timer, a repaint request) runs in the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

ms::EditorControl* editor() { return window->editor(); }
long length() { return editor()->length(); }

void load(const std::string& size) {
    static std::string loaded;
    if (loaded == size) return;
    editor()->setDocumentText(documentText(size));
    loaded = size;
    settle();
    // The model of a new text is built on a worker thread whose CPU time would land on the first
    // keys timed; they start once it, and the checks that follow it, are done.
    if (auto* analysis = window->findChild<ms::ScriptAnalysis*>(QStringLiteral("scriptAnalysis"))) {
        QElapsedTimer waited;
        waited.start();
        while ((!analysis->model() || analysis->busy()) && waited.elapsed() < 120000) QTest::qWait(20);
    }
    settle();
}

long placeCaret(const std::string& place) {
    ms::EditorControl* e = editor();
    long at = e->length();
    // The middle is the same line of the same script in both: the small document's middle line,
    // in the copy of the scripts halfway through the large one.
    const int middle =
        kSmallLines / 2 + (e->lineCount() > kSmallLines * 2 ? repeats() / 2 * sourceLines() : 0);
    if (place == "top") at = e->lineEndPosition(5);
    else if (place == "middle") at = e->lineEndPosition(middle);
    e->gotoPos(at);
    settle();
    return at;
}

// Removes what a key inserted at `at`, so the document is as before.
void takeBack(long at, long lengthBefore) {
    const long added = length() - lengthBefore;
    if (added > 0) editor()->send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), added);
    editor()->gotoPos(at);
}

void keyCost(benchmark::State& state, const std::string& size, const std::string& place,
             const std::string& key) {
    load(size);
    ms::EditorControl* e = editor();
    e->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("#IF\r\n"));
    std::vector<double> samples;
    for (auto _ : state) {
        const long at = placeCaret(place);
        const long before = length();
        // Untimed set-up: what Backspace and Delete remove, the initials the popup lists.
        if (key == "backspace" || key == "delete") {
            e->insertTextAt(at, "x");
            e->gotoPos(key == "backspace" ? at + 1 : at);
        } else if (key == "popup") {
            e->insertTextAt(at, "\r\n");
            e->gotoPos(at + 2);
            settle();
            QTest::keyClicks(e, "jc");
        }
        settle();
        const double start = cpuMs();
        if (key == "letter") QTest::keyClick(e, Qt::Key_X);
        else if (key == "enter" || key == "popup") QTest::keyClick(e, Qt::Key_Return);
        else if (key == "backspace") QTest::keyClick(e, Qt::Key_Backspace);
        else if (key == "delete") QTest::keyClick(e, Qt::Key_Delete);
        else if (key == "paste") QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        settle();
        const double ms = cpuMs() - start;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (auto* popup = window->control<QListWidget>("列表框")) popup->hide();
        takeBack(at, before);
        settle();
    }
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(samples.size() / 2), samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["median_ms"] = median;
    medianMs[size + "/" + place + "/" + key] = median;
}

const char* const kSizes[] = {"200", "20MiB"};
const char* const kPlaces[] = {"top", "middle", "end"};
const char* const kKeys[] = {"letter", "enter", "backspace", "delete", "paste", "popup"};

void registerAll() {
    for (const char* size : kSizes)
        for (const char* place : kPlaces)
            for (const char* key : kKeys)
                benchmark::RegisterBenchmark(
                    (std::string("BM_Key/") + size + "/" + place + "/" + key).c_str(),
                    [=](benchmark::State& s) { keyCost(s, size, place, key); })
                    ->Iterations(15)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto main = bench::openBenchWindow(dir);
    if (!main) return 1;
    window = main.get();
    std::printf("command table: %d records\n", window->commands()->table().count());

    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--accessibility-index") continue;
        QAccessible::setActive(true);
        std::printf("with the accessibility index\n");
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        break;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nCPU ms per key (median) in the 20 MiB script, and its ratio to the 200-line script\n");
    std::printf("%-8s %-10s %10s %10s %8s\n", "place", "key", "200 lines", "20 MiB", "ratio");
    for (const char* place : kPlaces)
        for (const char* key : kKeys) {
            const std::string tail = std::string("/") + place + "/" + key;
            if (!medianMs.count("200" + tail) || !medianMs.count("20MiB" + tail)) continue;
            const double small = medianMs["200" + tail];
            const double big = medianMs["20MiB" + tail];
            std::printf("%-8s %-10s %10.3f %10.3f %8.2f\n", place, key, small, big,
                        small > 0 ? big / small : 0.0);
        }
    main->close();
    return 0;
}
