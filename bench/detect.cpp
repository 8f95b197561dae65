// The text detector's speed: bytes a second over text it decides on at once, over ASCII
// (which it skips), and over text that keeps two readings level until the end (every
// byte stepped in all three readings: the slowest case, as the command's 1 MiB limit
// sees it).
#include <benchmark/benchmark.h>

#include <string>

#include "charsets/text_detect.h"

namespace {

std::string Repeat(const std::string &unit, size_t size) {
    std::string s;
    while (s.size() < size) s += unit;
    s.resize(size);
    return s;
}

void Run(benchmark::State &state, const std::string &text) {
    for (auto _ : state) {
        txf::TextDetector d;
        d.Feed(reinterpret_cast<const uint8_t *>(text.data()), text.size());
        benchmark::DoNotOptimize(d.Finish());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DetectAscii(benchmark::State &state) {
    Run(state, Repeat("plain seven-bit text, line after line\n", 1 << 20));
}
// "é " in UTF-8 reads as a valid first-level kanji in EUC-JP too: UTF-8 and EUC-JP stay
// level, so nothing is decided before the end.
void BM_DetectLevel(benchmark::State &state) { Run(state, Repeat("\xC3\xA9 ", 1 << 20)); }
// EUC-JP hiragana and kanji: decided within the first characters.
void BM_DetectEucJp(benchmark::State &state) {
    Run(state,
        Repeat("\xA4\xB3\xA4\xCE\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xCF\xBB\xFA\n", 1 << 20));
}

BENCHMARK(BM_DetectAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectEucJp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
