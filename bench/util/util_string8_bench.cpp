// One-byte appends: util_string8 against std::string, in nanoseconds per append.
#include "util/util_string8.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Each iteration starts from an empty string and makes 1,048,576 appends, so the cost of growing
// the buffer is spread over them.
constexpr int kAppends = 1 << 20;

// Call this after the timed loop, when iterations() has its final value. kIsRate divides the
// append count by the elapsed time and kInvert turns that into time per append: 2 ms for one
// iteration gives about 1.9 ns.
void perAppend(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kAppends);
    state.counters["ns_per_append"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAppends,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_util_string8_appendByte(benchmark::State& state)
{
    for (auto _ : state) {
        util_string8 s;
        // The mask cycles through the 16 letters 'a' to 'p', so the bytes vary without a table
        // lookup.
        for (int i = 0; i < kAppends; ++i)
            s += static_cast<char>('a' + (i & 15));
        benchmark::DoNotOptimize(s.c_str());
    }
    perAppend(state);
}
BENCHMARK(BM_util_string8_appendByte);

void BM_std_string_pushBack(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kAppends; ++i)
            s.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    perAppend(state);
}
BENCHMARK(BM_std_string_pushBack);

// ASCII units, the common case: one byte per AddWChar.
void BM_util_string8_addWCharAscii(benchmark::State& state)
{
    for (auto _ : state) {
        util_string8 s;
        for (int i = 0; i < kAppends; ++i)
            s.AddWChar(static_cast<unsigned short>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.c_str());
    }
    perAppend(state);
}
BENCHMARK(BM_util_string8_addWCharAscii);

// Chinese units: three bytes each; the baseline pushes the same three bytes.
void BM_util_string8_addWCharChinese(benchmark::State& state)
{
    for (auto _ : state) {
        util_string8 s;
        // The units run from 0x4E00 to 0x4EFF, all inside the range that UTF-8 encodes in three
        // bytes.
        for (int i = 0; i < kAppends; ++i)
            s.AddWChar(static_cast<unsigned short>(0x4E00 + (i & 0xFF)));
        benchmark::DoNotOptimize(s.c_str());
    }
    perAppend(state);
}
BENCHMARK(BM_util_string8_addWCharChinese);

void BM_std_string_pushBackThreeBytes(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kAppends; ++i) {
            unsigned u = 0x4E00u + (static_cast<unsigned>(i) & 0xFFu);
            // UTF-8 by hand: the top 4 bits, then 6, then 6. For 0x4E00 that gives E4 B8 80.
            s.push_back(static_cast<char>(0xE0 | (u >> 12)));
            s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        benchmark::DoNotOptimize(s.data());
    }
    // One append here means one unit, so the figure covers three push_back calls and the encoding
    // arithmetic.
    perAppend(state);
}
BENCHMARK(BM_std_string_pushBackThreeBytes);

} // namespace
