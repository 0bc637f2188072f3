// GB2312 <-> UTF-8 on 1 MB of Chinese text: the library against iconv called directly on
// the same buffer (MB/s; compare the pairs for the ratio).
#include "util/util_encoding.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// Built on the first call and then shared: the function-local static keeps one copy for the whole
// process, so the returned reference stays valid and both directions start from the same text.
const std::string& chineseUtf8()
{
    // "篮球场上，队员们正在进行激烈的比赛。" with ASCII around it, repeated to 1 MB.
    static const std::string kText = [] {
        const std::string line = "\xe7\xaf\xae\xe7\x90\x83\xe5\x9c\xba\xe4\xb8\x8a\xef\xbc\x8c\xe9\x98\x9f"
                                 "\xe5\x91\x98\xe4\xbb\xac"
                                 "\xe6\xad\xa3\xe5\x9c\xa8\xe8\xbf\x9b\xe8\xa1\x8c\xe6\xbf\x80\xe7\x83\x88"
                                 "\xe7\x9a\x84\xe6\xaf\x94"
                                 "\xe8\xb5\x9b\xe3\x80\x82 Court 3, 21:07\n";
        std::string s;
        // Whole lines are appended, so no multi-byte character is cut at the end. One line is 18
        // three-byte characters plus 16 ASCII bytes, 70 in all, and 14,980 copies end the loop at
        // 1,048,600 bytes.
        while (s.size() < (1u << 20))
            s += line;
        return s;
    }();
    return kText;
}

const std::string& chineseGb()
{
    static const std::string kText = [] {
        // The library's own converter makes the GB input, so both GB benchmarks read identical
        // bytes. The result is a new[] buffer that the caller must delete[].
        char* gb = utf8ToGbk(chineseUtf8().c_str());
        std::string s(gb);
        delete[] gb;
        return s;
    }();
    return kText;
}

// What the library must at least do: open a converter, convert into a buffer of the
// same size, close it.
void directIconv(const char* from, const char* to, const std::string& in, std::vector<char>& out)
{
    // iconv_open takes the target encoding first, the reverse of this function's parameter order.
    iconv_t cd = iconv_open(to, from);
    // iconv advances the pointers and lowers the counts it is given, so each call works on fresh
    // locals and leaves in and out reusable.
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    benchmark::DoNotOptimize(outPtr);
}

void BM_gbkToUtf8(benchmark::State& state)
{
    const std::string& gb = chineseGb();
    for (auto _ : state) {
        // Every call returns a new buffer, so its allocation and release belong to the measured
        // cost.
        char* utf8 = gbkToUtf8(gb.c_str());
        benchmark::DoNotOptimize(utf8);
        delete[] utf8;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gb.size()));
}
BENCHMARK(BM_gbkToUtf8)->Unit(benchmark::kMillisecond);

void BM_iconv_gbToUtf8(benchmark::State& state)
{
    const std::string& gb = chineseGb();
    // Two GB bytes become three UTF-8 bytes for this text, so twice the input is room enough. It
    // is allocated once, outside the timing.
    std::vector<char> out(2 * gb.size() + 1);
    for (auto _ : state)
        directIconv("gb2312", "utf-8", gb, out);
    // The rate counts input bytes, so compare it only with the benchmark of the same direction.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gb.size()));
}
BENCHMARK(BM_iconv_gbToUtf8)->Unit(benchmark::kMillisecond);

void BM_utf8ToGbk(benchmark::State& state)
{
    const std::string& utf8 = chineseUtf8();
    for (auto _ : state) {
        char* gb = utf8ToGbk(utf8.c_str());
        benchmark::DoNotOptimize(gb);
        delete[] gb;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_utf8ToGbk)->Unit(benchmark::kMillisecond);

void BM_iconv_utf8ToGb(benchmark::State& state)
{
    const std::string& utf8 = chineseUtf8();
    std::vector<char> out(2 * utf8.size() + 1);
    for (auto _ : state)
        directIconv("utf-8", "gb2312", utf8, out);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_iconv_utf8ToGb)->Unit(benchmark::kMillisecond);

} // namespace
