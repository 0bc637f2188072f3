// The peer bench's bars row without LÖVE: 200 ExtProgressBars (nine-slice back and fill of
// bench/peer/assets, 150 x 12 points, four columns) each animating between 0 and 100 at
// the whole maximum per second and turned round at each end, on a 720 x 1280 headless
// surface showing the 640 x 1136 design view. One iteration is one frame of the director
// at the fixed step: the bars' ticks, the drawing and, for WholeFrame, the rasterisation
// (glFinish). "draw_calls" counts the GL draw calls of the last frame, "allocs_per_frame"
// the C++ heap allocations of a frame on average (a steady frame makes none).
#include "ext/ExtProgressBar.h"
#include "ext/ExtProgressListener.h"

#include "bench/engine/allocation_count.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kBars = 200;

// Turns a bar round at each end, as the probe's bar handler does.
struct Turner final : ExtProgressListener {
    void onProgressEnd(engine::Node* widget) override
    {
        auto* bar = static_cast<ExtProgressBar*>(widget);
        bar->setCurValue(bar->getCurValue() >= 100 ? 0 : 100, true, 1.f);
    }
};

struct Bars {
    std::unique_ptr<engine::EglSurface> surface;
    engine::Director* director = engine::Director::getInstance();
    Turner turner;
    bool ok = false;

    Bars()
    {
        surface.reset(engine::EglSurface::create(720, 1280));
        if (!surface)
            return;
        engine::GLView::destroyInstance();
        engine::GLView* view = engine::GLView::getInstance();
        view->setSurface(surface.get());
        view->setFrameSize(720, 1280);
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::ShowAll);
        director->reset();
        director->setOpenGLView(view);
        director->setFixedTimeStep(true);
        engine::Scene* scene = engine::Scene::create();
        director->runWithScene(scene);
        const std::string assets = COURTSIDE_SOURCE_DIR "/bench/peer/assets/";
        const std::string back = assets + "bar_back.png", fill = assets + "bar_fill.png";
        for (int i = 1; i <= kBars; ++i) {
            ExtProgressBar* bar = ExtProgressBar::create(back.c_str(), fill.c_str(), engine::Size(150, 12));
            if (!bar)
                return;
            bar->setPosition(engine::Point(
                static_cast<float>(8 + (i - 1) % 4 * 158), static_cast<float>(8 + (i - 1) / 4 * 22)));
            bar->setMaxValue(100);
            bar->setCurValue((i * 7) % 101, false);
            bar->setEndListener(&turner);
            scene->addChild(bar);
            bar->setCurValue(i % 2 == 1 ? 100 : 0, true, 1.f);
        }
        director->mainLoop();
        glFinish();
        ok = true;
    }
    ~Bars()
    {
        director->reset();
        engine::PoolManager::instance().currentPool().clear();
        engine::GLView::destroyInstance();
    }
};

// Frames of the bars; with timeRasterisation false only the CPU share is timed: ticks
// and draw calls issued, the rasterisation waited for untimed.
void runBarFrames(benchmark::State& state, bool timeRasterisation)
{
    Bars bars;
    if (!bars.ok) {
        state.SkipWithError("no headless surface or the bar images did not load");
        return;
    }
    const unsigned long long allocationsBefore = benchAllocationCount();
    for (auto _ : state) {
        engine::gl::resetDrawCalls();
        bars.director->mainLoop();
        if (!timeRasterisation)
            state.PauseTiming();
        glFinish();
        if (!timeRasterisation)
            state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(benchAllocationCount() - allocationsBefore)
        / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = engine::gl::getDrawCalls();
}

void BM_ProgressBars200Animating_WholeFrame(benchmark::State& state)
{
    runBarFrames(state, true);
}
BENCHMARK(BM_ProgressBars200Animating_WholeFrame)->Unit(benchmark::kMillisecond);

void BM_ProgressBars200Animating_CpuPerFrame(benchmark::State& state)
{
    runBarFrames(state, false);
}
BENCHMARK(BM_ProgressBars200Animating_CpuPerFrame)->Unit(benchmark::kMillisecond);

} // namespace
