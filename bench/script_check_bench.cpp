// The checker against a floor measured in the same iterations:
//  - Check/BigScript: model and the listing of every problem of a 20 MiB script built as the shared
//    make-big.py builds it (the real fixture scripts, BOM files left out, CR LF, repeated), next
//    to decoding the same bytes from code page 936; "x_decode" is check time / decode time.
//  - Check/Tree: a generated Envir with 10,000 scripts (NPC scripts calling QuestDiary files,
//    a Merchant.txt listing them), indexed and checked into listings, next to reading and decoding the same
//    files; "x_decode" as above.
//  - Keystroke/N: one typed character in the middle of an N-line script, the model update and
//    the diagnostics of the segments it touched, then the character removed again (two edits per
//    iteration). Compare the 200,000-line and 200-line figures of one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/file_io.h"
#include "common/text_codec.h"
#include "script/problem_listing.h"
#include "script/script_diagnostics.h"
#include "script/tree_index.h"

namespace {

namespace fs = std::filesystem;
// CPU time of this thread: the machines running these are shared, and wall time would count the
// other programs as ours.
struct Clock {
    static double now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
};

ms::CommandCatalog benchCatalog() {
    ms::CommandCatalog c;
    const char* actions[] = {"GIVE", "TAKE", "GOTO", "BREAK", "MOV", "INC", "SENDMSG", "MAPMOVE", "CLOSE"};
    const char* conditions[] = {"CHECKITEM", "CHECKGOLD", "CHECKLEVEL", "EQUAL", "CHECK", "LARGE", "SMALL"};
    for (const char* a : actions) c.add(a, "", ms::CommandKind::Action);
    for (const char* k : conditions) c.add(k, "", ms::CommandKind::Condition, 1, 3);
    c.add("RANDOM", "", ms::CommandKind::Both);
    return c;
}

const ms::CommandCatalog& catalog() {
    static const ms::CommandCatalog c = benchCatalog();
    return c;
}

std::string bigScript() {
    std::string blob;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(MIRSCRIPT_FIXTURES, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".txt") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string b = ms::readFileOrEmpty(p.string());
        if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) continue;
        std::string crlf;
        for (size_t i = 0; i < b.size(); ++i) {
            if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') continue;
            if (b[i] == '\n') crlf += "\r\n";
            else crlf += b[i];
        }
        blob += crlf + "\r\n";
    }
    std::string out;
    if (blob.empty()) blob = "[@main]\r\n#IF\r\ncheckgold 1\r\n#ACT\r\ngoto @main\r\n";
    while (out.size() < (20u << 20)) out += blob;
    return out;
}

void Check_BigScript(benchmark::State& state) {
    static const std::string bytes = bigScript();
    double work = 0, floor = 0, modelTime = 0;
    size_t problems = 0;
    FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::string utf8 = ms::toUtf8(bytes);
        benchmark::DoNotOptimize(utf8.data());
        auto t1 = Clock::now();
        std::string encoding;
        // The copy stands for the read of the file, whose bytes check hands to the model.
        ms::ScriptModel model;
        model.takeText(ms::takeScriptText(std::string(bytes), &encoding));
        auto tm = Clock::now();
        // The lines check prints, written out as check writes those of a single file.
        ms::ProblemListing listing(ms::ProblemListing::Format::Text, "Envir/Market_Def/big.txt");
        listing.writeTo([&](const std::string& piece) {
            return std::fwrite(piece.data(), 1, piece.size(), sink) == piece.size() && std::fflush(sink) == 0;
        });
        ms::diagnoseScript(model, ms::LabelScope(), listing, &catalog());
        listing.flush();
        problems = listing.count(ms::Severity::Error) + listing.count(ms::Severity::Warning) +
                   listing.count(ms::Severity::Note);
        auto t2 = Clock::now();
        floor += (t1 - t0);
        work += (t2 - t1);
        modelTime += tm - t1;
    }
    std::fclose(sink);
    state.counters["x_decode"] = work / floor;
    state.counters["decode_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    state.counters["model_ms"] = modelTime * 1000 / static_cast<double>(state.iterations());
    state.counters["problems"] = static_cast<double>(problems);
    state.counters["MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(Check_BigScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A server tree of 10,000 scripts: 8,000 NPC scripts under Market_Def (each calling one of
// 2,000 QuestDiary files) and the lists that name them.
const fs::path& tree() {
    static fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("mirscript-bench-tree-" + std::to_string(::getpid()));
        fs::create_directories(r / "Market_Def" / "npc");
        fs::create_directories(r / "QuestDiary" / "calls");
        std::string merchant;
        for (int i = 0; i < 2000; ++i) {
            std::ofstream f(r / "QuestDiary" / "calls" / ("c" + std::to_string(i) + ".txt"),
                            std::ios::binary);
            f << "[@entry" << i
              << "]\r\n{\r\n#IF\r\ncheckgold 100\r\n#ACT\r\ntake \xbd\xf0\xb1\xd2 100\r\n#SAY\r\n"
              << "\xc4\xe3\xba\xc3 <$USERNAME>\\ \\<\xb7\xb5\xbb\xd8/@main>\r\n}\r\n";
        }
        for (int i = 0; i < 8000; ++i) {
            std::ofstream f(r / "Market_Def" / "npc" / ("n" + std::to_string(i) + "-3.txt"),
                            std::ios::binary);
            f << "(@buy @sell)\r\n%100\r\n+1\r\n\r\n[@main]\r\n#IF\r\ncheckitem \xbd\xf0\xcc\xf5 "
                 "1\r\n#ACT\r\ngoto @a\r\n"
              << "#ELSESAY\r\n\xc4\xe3\xba\xc3\\ \\<\xc2\xf2/@buy> <\xb9\xd8\xb1\xd5/@exit>\r\n[@a]\r\n"
              << "#CALL [calls\\c" << i % 2000 << ".txt] @entry" << i % 2000 << "\r\n";
            for (int k = 0; k < 20; ++k)
                f << "[@s" << k << "]\r\n#IF\r\nchecklevel " << k << "\r\n#ACT\r\nmov N1 " << k
                  << "\r\n#SAY\r\n\xd7\xee\xb8\xdf<$STR(N1)>\\<\xcf\xc2\xd2\xbb/@s" << (k + 1) % 20
                  << ">\r\n";
            merchant += "npc/n" + std::to_string(i) + "\t3\t100\t100\tNPC\t0\t1\r\n";
        }
        std::ofstream(r / "Merchant.txt", std::ios::binary) << merchant;
        return r;
    }();
    return root;
}

void Check_Tree(benchmark::State& state) {
    const fs::path& root = tree();
    std::vector<std::string> paths;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) paths.push_back(e.path().string());
    double work = 0, floor = 0;
    size_t problems = 0, bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bytes = 0;
        for (const std::string& p : paths) {
            std::string b = ms::readFileOrEmpty(p);
            bytes += b.size();
            std::string utf8 = ms::toUtf8(b);
            benchmark::DoNotOptimize(utf8.data());
        }
        auto t1 = Clock::now();
        ms::TreeIndex index(&catalog());
        index.build(root.string());
        // Each file's lines, kept until every file is checked, as check keeps them for a folder.
        std::vector<ms::ProblemListing> listings;
        for (size_t i = 0; i < index.scripts().size(); ++i)
            index.diagnoseScript(static_cast<int>(i), listings.emplace_back(ms::ProblemListing::Format::Text,
                                                                            index.scripts()[i].path));
        for (size_t i = 0; i < index.lists().size(); ++i) {
            ms::ProblemListing& l =
                listings.emplace_back(ms::ProblemListing::Format::Text, index.lists()[i].path);
            for (const ms::Diagnostic& d : index.diagnoseList(static_cast<int>(i))) l.add(d);
        }
        auto t2 = Clock::now();
        problems = 0;
        for (const ms::ProblemListing& l : listings)
            problems +=
                l.count(ms::Severity::Error) + l.count(ms::Severity::Warning) + l.count(ms::Severity::Note);
        floor += (t1 - t0);
        work += (t2 - t1);
    }
    state.counters["x_decode"] = work / floor;
    state.counters["decode_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    state.counters["problems"] = static_cast<double>(problems);
    state.counters["files"] = static_cast<double>(paths.size());
    state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(Check_Tree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

std::string linesScript(int lines) {
    std::string s;
    int n = 0;
    for (int seg = 0; n < lines; ++seg) {
        s += "[@s" + std::to_string(seg) + "]\r\n#IF\r\nchecklevel 10\r\n#ACT\r\ngoto @s" +
             std::to_string(seg + 1) +
             "\r\n#SAY\r\n\xc4\xe3\xba\xc3<$USERNAME>\\<\xb7\xb5\xbb\xd8/@s0>\r\n\r\n";
        n += 8;
    }
    return s;
}

void Keystroke(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    ms::ScriptModel model(linesScript(lines));
    const int middle = model.segmentCount() / 2;
    const size_t offset = model.segmentStart(middle) + 20;  // inside "checklevel 10"
    ms::LabelScope scope;
    size_t found = 0;
    for (auto _ : state) {
        auto r = model.applyEdit(offset, 0, "x");
        found += ms::diagnoseSegments(model, r.firstSegment, r.segmentCount, scope, &catalog()).size();
        r = model.applyEdit(offset, 1, "");
        found += ms::diagnoseSegments(model, r.firstSegment, r.segmentCount, scope, &catalog()).size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["lines"] = model.lineCount();
}
BENCHMARK(Keystroke)->Arg(200)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("mirscript-bench-tree-" + std::to_string(::getpid())), ec);
    return 0;
}
