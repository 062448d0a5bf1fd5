// Bounded random-input driver: mutates seed inputs and random bytes for every registered target
// until the time is up. Any crash or sanitizer report fails the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace ms::fuzz {
namespace {
// One registered target: its name and the function that takes the input bytes.
struct Target {
    const char* name;
    TargetFn fn;
};
// A function-local static is built on first use, so Registrar objects in other files can append to
// it during static initialisation, before main runs.
std::vector<Target>& targets() {
    static std::vector<Target> list;
    return list;
}
}  // namespace
// Each MS_FUZZ_TARGET defines a static Registrar, and its constructor adds the target here.
Registrar::Registrar(const char* name, TargetFn fn) { targets().push_back({name, fn}); }
}  // namespace ms::fuzz

#ifdef MIRSCRIPT_LIBFUZZER
// One libFuzzer binary for all targets: the first byte picks the target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& list = ms::fuzz::targets();
    // An empty input has no byte to pick a target with, so it is ignored.
    if (size == 0 || list.empty()) return 0;
    // The first byte modulo the number of targets picks one, and that target gets the remaining
    // bytes.
    list[data[0] % list.size()].fn(data + 1, size - 1);
    return 0;
}
#else
namespace {
// Seeds that reach deep paths: script-like text with sections, tags, labels and GBK bytes.
const char* const kSeeds[] = {
    "[@main]\r\n#IF\r\nCHECKLEVELEX > 30\r\n#ACT\r\nGIVE \xbd\xf0\xb1\xd2 "
    "1\r\n#SAY\r\n<\xc8\xb7\xb6\xa8/@next>\\\r\n",
    "#SAY\r\n<$USERNAME> <{FCOLOR/249}\xc4\xe3\xba\xc3> <\xcd\xcb\xb3\xf6/@exit> {1/2}\\",
    "[ml]\r\nm2=3\r\n\xd0\xd0\xb8\xdf=\"13\"\r\n[lsml]\r\nml1=C:\\a.txt\r\n",
    "JCDJ&!CHECKLEVELEX&!\xbc\xec\xb2\xe2&!x!%&GWP&!GIVE&!&!!%&",
};

// Applies 1 to 8 random edits: insert a byte, erase up to 4 bytes, overwrite a byte, copy a slice
// of up to 15 bytes, splice in a seed, or halve a string longer than 4096 bytes so that inputs
// stay bounded.
void mutate(std::string& s, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> op(0, 5), byte(0, 255);
    int rounds = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < rounds; ++r) {
        // pos may equal the size, so inserts can also append.
        size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (op(rng)) {
        case 0:
            s.insert(pos, 1, static_cast<char>(byte(rng)));
            break;
        case 1:
            if (!s.empty() && pos < s.size()) s.erase(pos, 1 + rng() % 4);
            break;
        case 2:
            if (!s.empty() && pos < s.size()) s[pos] = static_cast<char>(byte(rng));
            break;
        case 3:
            // The slice start lies in 0..size and substr clamps the length, so this never throws.
            s.insert(pos, s.substr(rng() % (s.size() + 1), rng() % 16));
            break;
        case 4:
            s.insert(pos, kSeeds[rng() % (sizeof kSeeds / sizeof *kSeeds)]);
            break;
        default:
            if (s.size() > 4096) s.resize(s.size() / 2);
            break;
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    unsigned long long seed = std::random_device{}();
    // Flags are read in pairs, and an unknown flag is ignored along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // Printing the seed lets a failing run be repeated with --seed.
    std::printf("fuzz_random: seed %llu, %.0f s over %zu targets\n", seed, seconds,
                ms::fuzz::targets().size());
    std::mt19937_64 rng(seed);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::string> pool(std::begin(kSeeds), std::end(kSeeds));
    unsigned long long runs = 0;
    // Each pass gives every target one input. One time in four it is up to 511 fully random bytes;
    // otherwise it is a mutated pool entry. One mutated input in 16 joins the pool, which is
    // capped at 256 entries.
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& t : ms::fuzz::targets()) {
            std::string input;
            if (rng() % 4 == 0) {
                input.resize(rng() % 512);
                for (char& c : input) c = static_cast<char>(rng());
            } else {
                input = pool[rng() % pool.size()];
                mutate(input, rng);
                if (pool.size() < 256 && rng() % 16 == 0) pool.push_back(input);
            }
            t.fn(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            ++runs;
        }
    }
    // Reaching this line means no target trapped or crashed within the time.
    std::printf("fuzz_random: %llu inputs, no crash\n", runs);
    return 0;
}
#endif
