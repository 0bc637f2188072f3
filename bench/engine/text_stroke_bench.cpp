// A stroked label's render, by stroke size: the dilation's cost per pixel grows with
// the radius, so the whole render grows with its cube (the texture side grows too).
#include "engine/label/TextRenderer.h"

#include <benchmark/benchmark.h>

static void BM_StrokedLabel(benchmark::State& state)
{
    engine::TextStyle style;
    style.fontName = "DejaVu Sans";
    style.fontSize = 20;
    style.stroke = true;
    style.strokeSize = static_cast<float>(state.range(0));
    engine::RenderedText text;
    for (auto _ : state) {
        engine::renderText("Hi", style, text);
        benchmark::DoNotOptimize(text.rgba.data());
    }
}
BENCHMARK(BM_StrokedLabel)->Arg(2)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
