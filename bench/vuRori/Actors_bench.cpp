// The peer bench's actors row without LÖVE: 1,000 vuRoriNodes side by side in one scene,
// each looping the eight-frame section "loop" of bench/peer/assets/actor.vur (30 frames
// a second on the 1/60 s tick, half of them a tick behind the others), on a 720 x 1280
// headless surface showing the 640 x 1136 design view. Each iteration is one frame of the
// director at the fixed step: the ticks (a new sprite per actor and frame shown), the
// drawing, and for WholeFrame the rasterisation (glFinish). "draw_calls" counts the GL
// draw calls of the last frame: sibling actors of one sheet share one.
#include "vuRori/vuRoriNode.h"
#include "vuRori/vuRoriNodeListenter.h"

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
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 1280, kActors = 1000;

// Loops the section as a game's section-end handler does.
struct Looper final : vuRoriNodeListenter {
    void onSectionEnded(vuRoriNode* node, int, const std::string& section) override
    {
        node->playSection(section.c_str());
    }
    void onAnchor(vuRoriNode*, int, const std::string&) override { }
    void onComponent(vuRoriNode*, int, int, const engine::Point&, const animMATRIX&) override { }
};

struct Crowd {
    std::unique_ptr<engine::EglSurface> surface;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = nullptr;
    Looper looper;
    std::vector<vuRoriNode*> actors;
    bool ok = false;

    Crowd()
    {
        surface.reset(engine::EglSurface::create(kWidth, kHeight));
        if (!surface)
            return;
        engine::GLView::destroyInstance();
        engine::GLView* view = engine::GLView::getInstance();
        view->setSurface(surface.get());
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::ShowAll);
        director->reset();
        director->setOpenGLView(view);
        director->setFixedTimeStep(true);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        const std::string assets = COURTSIDE_SOURCE_DIR "/bench/peer/assets/";
        const std::string animation = assets + "actor.vur", sheet = assets + "actor.plist";
        for (int i = 1; i <= kActors; ++i) {
            vuRoriNode* actor = vuRoriNode::create(animation.c_str(), i, sheet.c_str(), &looper);
            if (!actor)
                return;
            actor->setPosition(
                engine::Point(static_cast<float>((i * 37) % 640), static_cast<float>((i * 91) % 1136)));
            scene->addChild(actor);
            actors.push_back(actor);
        }
        director->mainLoop(); // enters the scene
        for (std::size_t i = 0; i < actors.size(); i += 2)
            actors[i]->playSection("loop");
        director->mainLoop();
        for (std::size_t i = 1; i < actors.size(); i += 2)
            actors[i]->playSection("loop");
        glFinish();
        ok = true;
    }
    ~Crowd()
    {
        director->reset();
        vuRoriNode::removeAllUnusing();
        engine::GLView::destroyInstance();
    }
};

// Frames of the crowd; with timeRasterisation false only the CPU share is timed: ticks
// and draw calls issued, the rasterisation waited for untimed.
void runCrowdFrames(benchmark::State& state, bool timeRasterisation)
{
    Crowd crowd;
    if (!crowd.ok) {
        state.SkipWithError("no headless surface or the actor files did not load");
        return;
    }
    for (auto _ : state) {
        engine::gl::resetDrawCalls();
        crowd.director->mainLoop();
        if (!timeRasterisation)
            state.PauseTiming();
        glFinish();
        if (!timeRasterisation)
            state.ResumeTiming();
    }
    state.counters["draw_calls"] = engine::gl::getDrawCalls();
    state.SetItemsProcessed(state.iterations() * kActors);
}

void BM_ThousandActorsLooping_WholeFrame(benchmark::State& state)
{
    runCrowdFrames(state, true);
}
BENCHMARK(BM_ThousandActorsLooping_WholeFrame)->Unit(benchmark::kMillisecond);

void BM_ThousandActorsLooping_CpuPerFrame(benchmark::State& state)
{
    runCrowdFrames(state, false);
}
BENCHMARK(BM_ThousandActorsLooping_CpuPerFrame)->Unit(benchmark::kMillisecond);

} // namespace
