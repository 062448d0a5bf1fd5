// The language server's answer to a keystroke against the editor's own model doing the same:
// one character typed into the middle of a 200,000-line script and removed again (two edits per
// iteration). "Editor" is the model update, the check of the segments the edit touched and the
// document's problem list rebuilt, as the editor's analysis and problems page do; "Server" is the
// didChange message handled up to the publishDiagnostics message written. Both run in the same
// iterations; "x_editor" is server time / editor time, "x_model" server time / editor time less the
// problem list (what the editor spends on each keystroke before the typing pauses).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/text_codec.h"
#include "lsp/lsp_server.h"
#include "script/command_catalog.h"
#include "script/script_diagnostics.h"
#include "script/script_model.h"

namespace {

// CPU time of this thread: the machines running these are shared.
double now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ms::CommandCatalog catalog() {
    ms::CommandCatalog c;
    for (const char* a : {"GIVE", "TAKE", "GOTO", "BREAK", "SENDMSG", "CLOSE"})
        c.add(a, "", ms::CommandKind::Action);
    for (const char* k : {"CHECKGOLD", "CHECKLEVEL", "CHECKITEM"})
        c.add(k, "", ms::CommandKind::Condition, 1, 3);
    return c;
}

// A quest chain of `lines` lines (UTF-8): each label checks, takes, talks and goes on to the next.
std::string chainScript(int lines, int* middleCommandLine) {
    std::string text = "[@main]\r\n#SAY\r\n<开始/@Q0>\r\n\r\n";
    int line = 4;
    *middleCommandLine = -1;
    for (int i = 0; line < lines; ++i) {
        const std::string next = "@Q" + std::to_string(i + 1);
        text += "[@Q" + std::to_string(i) + "]\r\n#IF\r\ncheckgold 100\r\n#ACT\r\ntake 金币 100\r\ngoto " +
                next + "\r\n#ELSEACT\r\nsendmsg 6 金币不够\r\n#SAY\r\n你好 <继续/" + next + ">\r\n\r\n";
        if (*middleCommandLine < 0 && line >= lines / 2) *middleCommandLine = line + 4;
        line += 11;
    }
    return text;
}

void Keystroke(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    int middle = 0;
    const std::string utf8 = chainScript(lines, &middle);
    const ms::CommandCatalog words = catalog();

    // The editor's side.
    ms::ScriptModel model(ms::toGbk(utf8));
    ms::LabelScope scope;
    std::vector<std::vector<ms::Diagnostic>> perSegment(static_cast<size_t>(model.segmentCount()));
    for (ms::Diagnostic& d : ms::diagnoseScript(model, scope, &words))
        perSegment[static_cast<size_t>(model.segmentAtLine(d.line))].push_back(d);
    size_t middleOffset = 0;
    {
        const int s = model.segmentAtLine(middle);
        middleOffset = model.segmentStart(s) +
                       model.segment(s).lines[static_cast<size_t>(middle - model.segmentFirstLine(s))].begin;
    }
    std::vector<ms::Diagnostic> listed;
    double listing = 0;  // of the editor's time, the problem list
    auto editorEdit = [&](size_t removed, std::string_view inserted) {
        const int before = model.segmentCount();
        const auto r = model.applyEdit(middleOffset, removed, inserted);
        const int oldCount = r.segmentCount - (model.segmentCount() - before);
        perSegment.erase(perSegment.begin() + r.firstSegment, perSegment.begin() + r.firstSegment + oldCount);
        perSegment.insert(perSegment.begin() + r.firstSegment, static_cast<size_t>(r.segmentCount), {});
        for (ms::Diagnostic& d : ms::diagnoseSegments(model, r.firstSegment, r.segmentCount, scope, &words))
            perSegment[static_cast<size_t>(model.segmentAtLine(d.line))].push_back(d);
        const double listStart = now();
        listed.clear();
        for (const auto& segment : perSegment) listed.insert(listed.end(), segment.begin(), segment.end());
        listing += now() - listStart;
    };

    // The server's side.
    std::string published;
    ms::lsp::ServerSetup setup;
    setup.catalogFor = [&words](const std::string&, const ms::CheckPolicy*) { return words; };
    ms::lsp::Server server(std::move(setup), [&](const std::string& body) { published = body; });
    server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    std::string open =
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:big","languageId":"mirscript","version":1,"text":")";
    for (char c : utf8) {
        if (c == '\r') open += "\\r";
        else if (c == '\n') open += "\\n";
        else open += c;
    }
    open += "\"}}}";
    server.handle(open);
    int version = 1;
    auto change = [&](const std::string& text, int endCharacter) {
        return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"untitled:big","version":)" +
               std::to_string(++version) + R"(},"contentChanges":[{"range":{"start":{"line":)" +
               std::to_string(middle) + R"(,"character":0},"end":{"line":)" + std::to_string(middle) +
               R"(,"character":)" + std::to_string(endCharacter) + R"(}},"text":")" + text + R"("}]}})";
    };

    double editor = 0, lsp = 0;
    for (auto _ : state) {
        double t0 = now();
        editorEdit(0, "x");
        editorEdit(1, "");
        double t1 = now();
        const std::string typed = change("x", 0), removed = change("", 1);
        double t2 = now();
        server.handle(typed);
        server.handle(removed);
        double t3 = now();
        editor += t1 - t0;
        lsp += t3 - t2;
        benchmark::DoNotOptimize(listed.data());
        benchmark::DoNotOptimize(published.data());
    }
    if (published.find("publishDiagnostics") == std::string::npos)
        state.SkipWithError("no diagnostics published");
    state.counters["editor_us"] = benchmark::Counter(editor * 1e6 / static_cast<double>(state.iterations()));
    state.counters["server_us"] = benchmark::Counter(lsp * 1e6 / static_cast<double>(state.iterations()));
    state.counters["x_editor"] = editor > 0 ? lsp / editor : 0;
    // Against the model update and the segment checks alone, without the problem list.
    state.counters["x_model"] = editor > listing ? lsp / (editor - listing) : 0;
    state.counters["problems"] = static_cast<double>(listed.size());
}
BENCHMARK(Keystroke)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
