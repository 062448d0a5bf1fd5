// Whole-script conversion and tidy on a generated 50 MB script with a 400-command table, each
// timed next to decoding the same bytes from code page 936 to UTF-8 (what any editor pays to
// show the text) in the same iterations; the counter "x_decode" is operation time / decode time.
// Also the dialog layout of a 100 KB dialog, as layouts per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "commands/command_table.h"
#include "common/text_codec.h"
#include "preview/dialog_layout.h"
#include "script/script_converter.h"

namespace {

// Each generated command is drawn from this many table records; pick ranges over 0 to 399.
constexpr int kRecords = 400;
// 52,428,800 bytes: generation stops at the first segment that takes the English script past this
// size, so it ends slightly over.
constexpr size_t kScriptBytes = 50u << 20;
constexpr size_t kDialogBytes = 100u << 10;

// Both byte ranges sit above 0x7F, so code page 936 reads each pair as one double-byte character;
// count characters give 2 * count bytes.
std::string gbkChars(std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> lead(0xB0, 0xD7), trail(0xA1, 0xFE);
    std::string s;
    for (int i = 0; i < count; ++i) {
        s.push_back(static_cast<char>(lead(rng)));
        s.push_back(static_cast<char>(trail(rng)));
    }
    return s;
}

// The two scripts share every segment, link and say text and differ only in command words, so both
// conversion directions work through the same structure.
struct Fixture {
    ms::CommandTable table;
    std::string english;  // the script with English keywords
    std::string chinese;  // the same script with the Chinese names
    size_t englishLines = 0, chineseLines = 0;
    std::string dialog;

    // The fixed seed gives the same script, table and dialog on every run, so figures from
    // different runs can be compared.
    Fixture() {
        std::mt19937 rng(20261213);
        std::uniform_int_distribution<int> nameLength(2, 6), pick(0, kRecords - 1), percent(0, 99),
            number(0, 99999);
        for (int i = 0; i < kRecords; ++i) {
            ms::CommandRecord r;
            r.keyword = "COMMAND" + std::to_string(i);
            // The index suffix keeps every Chinese name distinct even when the random characters
            // of two names repeat.
            r.chineseName = gbkChars(rng, nameLength(rng)) + std::to_string(i);
            table.records().push_back(std::move(r));
        }
        // Appends the same command line to both scripts; p 0–4 gives an "H." prefix, p 5–9 two
        // leading spaces, and the other 90% no prefix.
        auto command = [&](std::string& en, std::string& zh) {
            const ms::CommandRecord& r = table.records()[static_cast<size_t>(pick(rng))];
            std::string args = " " + gbkChars(rng, 2) + " " + std::to_string(number(rng));
            int p = percent(rng);
            std::string prefix = p < 5 ? "H." : p < 10 ? "  " : "";
            en += prefix + r.keyword + args + "\r\n";
            zh += prefix + r.chineseName + args + "\r\n";
        };
        english.reserve(kScriptBytes + 4096);
        chinese.reserve(kScriptBytes + 4096);
        // Only the English size is tested, so the Chinese script's size varies with the random
        // name lengths.
        for (int segment = 0; english.size() < kScriptBytes; ++segment) {
            std::string head = "[@segment" + std::to_string(segment) + "]\r\n#IF\r\n";
            english += head;
            chinese += head;
            for (int k = 0; k < 2; ++k) command(english, chinese);
            english += "#ACT\r\n";
            chinese += "#ACT\r\n";
            for (int k = 0; k < 4; ++k) command(english, chinese);
            // Copied unchanged into both scripts: a line with an unknown word, a link to the next
            // segment's label, a tab and runs of spaces.
            std::string say = "unknownword x\r\n#SAY\r\n" + gbkChars(rng, 12) + "<$USERNAME>\\\r\n" +
                              gbkChars(rng, 8) + " <" + gbkChars(rng, 2) + "/@segment" +
                              std::to_string(segment + 1) + ">\\\r\n\t" + gbkChars(rng, 10) +
                              "   text  with  spaces\r\n#ELSESAY\r\n" + gbkChars(rng, 6) + "\r\n\r\n";
            english += say;
            chinese += say;
        }
        // Counted once here and passed into each timed call, so line counting never lands in the
        // measured time.
        englishLines = ms::countEditorLines(english);
        chineseLines = ms::countEditorLines(chinese);

        while (dialog.size() < kDialogBytes) {
            dialog += gbkChars(rng, 6) + "<$STR(S" + std::to_string(number(rng) % 10) + ")>" +
                      gbkChars(rng, 3) + "<" + gbkChars(rng, 2) + "/@label" + std::to_string(number(rng)) +
                      "> <" + gbkChars(rng, 2) + "/AUTOCOLOR=249 250 251><" + gbkChars(rng, 2) +
                      "/SCOLOR=" + std::to_string(number(rng) % 256) + "> <$USERNAME>\\";
        }
    }
};

// A function-local static is built on the first call, inside whichever benchmark runs first but
// before its timed loop.
const Fixture& fixture() {
    static const Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;

// Runs op each iteration and, outside the measured time, the decode of input; reports both.
template <typename Op>
void againstDecode(benchmark::State& state, const std::string& input, Op op) {
    // Summed over all iterations, so x_decode is total op time over total decode time rather than
    // an average of ratios.
    double opSeconds = 0, decodeSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto result = op();
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(result);
        // While timing is paused the decode stays out of the framework's figure, but it is still
        // timed here with its own clock.
        state.PauseTiming();
        auto t2 = Clock::now();
        std::string utf8 = ms::toUtf8(input);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(utf8.data());
        state.ResumeTiming();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        decodeSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    // Throughput is based on the input size, so conversion and tidy rates compare directly with
    // the decode rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    // For example, 120 ms of op and 40 ms of decode per iteration give x_decode 3.
    state.counters["x_decode"] = opSeconds / decodeSeconds;
    state.counters["decode_ms"] = 1000 * decodeSeconds / static_cast<double>(state.iterations());
}

// The decode alone, on the English script, with no other operation timed.
void BM_DecodeCp936(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::string utf8 = ms::toUtf8(f.english);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.english.size()));
}

void BM_ConvertToEnglish(benchmark::State& state) {
    const Fixture& f = fixture();
    const ms::ScriptConverter converter(f.table);
    // The Chinese script is the input for conversion to English, and its decode is the floor.
    againstDecode(state, f.chinese, [&] {
        return converter.convertCommands(f.chinese, f.chineseLines, ms::ConvertDirection::ToEnglish);
    });
}

void BM_ConvertToChinese(benchmark::State& state) {
    const Fixture& f = fixture();
    const ms::ScriptConverter converter(f.table);
    againstDecode(state, f.english, [&] {
        return converter.convertCommands(f.english, f.englishLines, ms::ConvertDirection::ToChinese);
    });
}

void BM_Tidy(benchmark::State& state) {
    const Fixture& f = fixture();
    againstDecode(state, f.english, [&] { return ms::tidy(f.english, f.englishLines); });
}

void BM_DialogLayout100K(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t runs = 0;
    for (auto _ : state) {
        auto result = ms::DialogLayout(f.dialog, ms::LayoutMetrics{}, 3);
        // Taken from the last iteration; every iteration lays out the same dialog.
        runs = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations());  // items per second = layouts per second
    state.counters["runs_per_layout"] = static_cast<double>(runs);
    state.counters["dialog_bytes"] = static_cast<double>(f.dialog.size());
}

}  // namespace

// Each benchmark runs for at least two seconds, so the 50 MB runs repeat enough to average.
BENCHMARK(BM_DecodeCp936)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ConvertToEnglish)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ConvertToChinese)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Tidy)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DialogLayout100K)->Unit(benchmark::kMicrosecond)->MinTime(1);

BENCHMARK_MAIN();
