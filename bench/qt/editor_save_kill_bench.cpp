// Saves in the editor killed with SIGKILL at random moments: an editor (offscreen, started as a
// second process) loads a script and saves a new version of it again and again; it is killed,
// and the file must then hold one whole version, or be offered back by the next start and
// restored to one whole version. Once for a plain file (saved through a temporary file) and once
// for a file with a second hard link (saved in place). Not part of the test run:
//   editor_save_kill_bench [trials per kind, default 150] [file size in KiB, default 2048]
// It prints the counts and exits 1 when any of them is a fault.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "bench_window.h"
#include "common/file_io.h"
#include "documents/qt/document_controller.h"
#include "editing/qt/editor_control.h"

namespace {

namespace fs = std::filesystem;

size_t gSize = 2048 * 1024;

std::string version(unsigned k) {
    std::string out = "version " + std::to_string(k) + "\r\n";
    const std::string line = ";" + std::string(60, static_cast<char>('a' + k % 26)) + "\r\n";
    const size_t lines = (gSize + (k % 7) * 1001) / line.size();
    for (size_t i = 0; i < lines; ++i) out += line;
    return out;
}

bool isWholeVersion(const std::string& bytes) {
    if (!bytes.starts_with("version ")) return false;
    return bytes == version(static_cast<unsigned>(std::strtoul(bytes.c_str() + 8, nullptr, 10)));
}

// Child: the editor saves version first, first + 1, ... of the file until it is killed.
int runSaver(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    auto window = bench::openBenchWindow(home);
    if (!window) return 3;
    const std::string file = argv[2];
    unsigned k = static_cast<unsigned>(std::atoi(argv[3]));
    gSize = static_cast<size_t>(std::atol(argv[4]));
    ms::DocumentController& docs = *window->documents();
    if (!docs.loadFileIntoCurrent(file)) return 4;
    QTimer saving;
    QObject::connect(&saving, &QTimer::timeout, [&] {
        window->editor()->setDocumentText(version(k++));
        docs.markModified();
        std::printf("saving\n");
        std::fflush(stdout);
        if (!docs.save()) std::fprintf(stderr, "save failed\n");
    });
    saving.start(0);
    return app.exec();
}

struct Counts {
    int trials = 0, started = 0, recordsLeft = 0, torn = 0, tornNotOffered = 0, wrongRestores = 0,
        offeredWhole = 0;
};

int recordsIn(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().filename().string().starts_with("save-");
    return n;
}

Counts run(bool linked, int trials, std::mt19937& random) {
    Counts c;
    QTemporaryDir dir;
    const std::string file = dir.filePath("s.txt").toStdString();
    // Where the editor keeps its records with XDG_STATE_HOME below.
    ms::setUnfinishedSaveFolder(dir.filePath("state/mirscript/unfinished-saves").toStdString());
    ms::writeFileAtomic(file, version(0));
    if (linked) fs::create_hard_link(file, dir.filePath("link.txt").toStdString());
    unsigned next = 1;
    for (int t = 0; t < trials; ++t, next += 1000) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--saver", QString::fromStdString(file), QString::number(next), QString::number(gSize)});
        ++c.trials;
        if (!child.waitForStarted() || !child.waitForReadyRead(60000)) continue;
        ++c.started;
        // The child saves back to back; the kill lands somewhere in one of its saves.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished();
        const bool whole = isWholeVersion(ms::readFileOrEmpty(file));
        c.recordsLeft += recordsIn(ms::unfinishedSaveFolder());
        const std::vector<ms::UnfinishedSave> offered = ms::findUnfinishedSaves();
        if (!whole) {
            ++c.torn;
            if (offered.empty()) ++c.tornNotOffered;
        } else if (!offered.empty()) {
            ++c.offeredWhole;
        }
        for (const ms::UnfinishedSave& save : offered) {
            std::string error;
            if (!ms::restoreUnfinishedSave(save, &error) || !isWholeVersion(ms::readFileOrEmpty(file)))
                ++c.wrongRestores;
        }
    }
    return c;
}

void print(const char* kind, const Counts& c) {
    std::printf("%-24s trials %4d  editor started %4d  records left %4d  torn %4d  torn and not offered %d  "
                "wrong restores %d  offered though whole %d\n",
                kind, c.trials, c.started, c.recordsLeft, c.torn, c.tornNotOffered, c.wrongRestores,
                c.offeredWhole);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--saver") return runSaver(argc, argv);
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::atoi(argv[1]) : 150;
    if (argc > 2) gSize = static_cast<size_t>(std::atol(argv[2])) * 1024;
    std::mt19937 random(20261214);
    const Counts plain = run(false, trials, random);
    print("editor, plain file", plain);
    const Counts linked = run(true, trials, random);
    print("editor, hard-linked file", linked);
    int faults = 0;
    for (const Counts& c : {plain, linked}) faults += c.tornNotOffered + c.wrongRestores + c.offeredWhole;
    faults += (plain.started < plain.trials) + (linked.started < linked.trials);
    std::printf("faults: %d\n", faults);
    return faults == 0 ? 0 : 1;
}
