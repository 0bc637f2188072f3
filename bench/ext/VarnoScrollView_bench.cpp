// A VarnoScrollView holding 2,000 sprites, dragged up and down by one finger for 600
// frames on a 640 x 1136 headless surface (one pixel per point; Mesa llvmpipe here), beside
// the engine's plain frame of the same 2,000 sprites without the widget. Each iteration is
// one frame at the fixed 1/60 s step, so the reported time is per frame.
//   WidgetWork:   the widget's own work of a frame: the finger's move through the touch
//                 dispatcher (drag, offset) and isNodeVisible for every sprite.
//   WholeFrame:   the move, then the director's whole frame (scheduler, clipped drawing,
//                 present), finished on the GPU.
//   PlainSprites: the director's whole frame of the 2,000 sprites in a plain layer.
#include "engine/director/Director.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/touch/TouchDispatcher.h"
#include "ext/VarnoScrollView.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 1136, kSprites = 2000, kColumns = 20, kFrames = 600;
constexpr float kCell = 32.f;

struct Stage {
    std::unique_ptr<engine::EglSurface> surface;
    std::string imagePath;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = nullptr;
    VarnoScrollView* view = nullptr;
    std::vector<engine::Sprite*> sprites;
    bool ok = false;
    int frame = 0;

    explicit Stage(bool inScrollView)
    {
        surface.reset(engine::EglSurface::create(kWidth, kHeight));
        if (!surface)
            return;
        engine::GLView::destroyInstance();
        engine::GLView* gl = engine::GLView::getInstance();
        gl->setSurface(surface.get());
        gl->setFrameSize(kWidth, kHeight);
        gl->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::ShowAll);
        director->reset();
        director->setOpenGLView(gl);
        director->setFixedTimeStep(true);
        imagePath = (std::filesystem::temp_directory_path() / "courtside-bench-scroll-sprite.png").string();
        std::vector<unsigned char> pixels(24 * 24 * 4, 180);
        if (!engine::writePng(imagePath, pixels.data(), 24, 24))
            return;
        scene = engine::Scene::create();
        engine::Node* holder = nullptr;
        if (inScrollView) {
            view = VarnoScrollView::create(engine::Size(kWidth, kHeight), nullptr);
            view->setContentSize(engine::Size(kWidth, kCell * kSprites / kColumns));
            holder = view;
        } else {
            holder = engine::Layer::create();
        }
        for (int i = 0; i < kSprites; ++i) {
            engine::Sprite* sprite = engine::Sprite::create(imagePath);
            if (!sprite)
                return;
            sprite->setPosition(engine::Point(kCell * static_cast<float>(i % kColumns) + 16.f,
                kCell * static_cast<float>(i / kColumns) + 16.f));
            holder->addChild(sprite);
            sprites.push_back(sprite);
        }
        scene->addChild(holder);
        director->runWithScene(scene);
        director->mainLoop();
        if (view)
            director->getTouchDispatcher()->touchBeganAt(1, fingerAt(0));
        ok = true;
    }
    ~Stage()
    {
        if (view)
            director->getTouchDispatcher()->touchEndedAt(1, fingerAt(frame));
        director->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::GLView::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove(imagePath, ignored);
    }

    // Up and down between y 200 and 1000 at 8 points a frame, inside the view.
    static engine::Point fingerAt(int n)
    {
        int phase = n % 200;
        float y = phase < 100 ? 200.f + 8.f * static_cast<float>(phase)
                              : 1000.f - 8.f * static_cast<float>(phase - 100);
        return engine::Point(320.f, y);
    }

    void moveFinger() { director->getTouchDispatcher()->touchMovedAt(1, fingerAt(++frame)); }

    int countVisible() const
    {
        int visible = 0;
        for (engine::Sprite* sprite : sprites)
            visible += view->isNodeVisible(sprite) ? 1 : 0;
        return visible;
    }
};

void reportPerFrame(benchmark::State& state)
{
    state.counters["frames"] = static_cast<double>(state.iterations());
}

void BM_VarnoScrollView2000Sprites_WidgetWork(benchmark::State& state)
{
    Stage stage(true);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        stage.moveFinger();
        benchmark::DoNotOptimize(stage.countVisible());
    }
    if (!stage.view->isTouchMoved())
        state.SkipWithError("the finger did not drag the view");
    reportPerFrame(state);
}
BENCHMARK(BM_VarnoScrollView2000Sprites_WidgetWork)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The drag alone: the finger's move through the dispatcher and the offset it sets.
void BM_VarnoScrollView2000Sprites_TouchOnly(benchmark::State& state)
{
    Stage stage(true);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state)
        stage.moveFinger();
    reportPerFrame(state);
}
BENCHMARK(BM_VarnoScrollView2000Sprites_TouchOnly)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_VarnoScrollView2000Sprites_WholeFrame(benchmark::State& state)
{
    Stage stage(true);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        stage.moveFinger();
        stage.director->mainLoop();
        glFinish();
    }
    reportPerFrame(state);
}
BENCHMARK(BM_VarnoScrollView2000Sprites_WholeFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_Plain2000Sprites_WholeFrame(benchmark::State& state)
{
    Stage stage(false);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        stage.director->mainLoop();
        glFinish();
    }
    reportPerFrame(state);
}
BENCHMARK(BM_Plain2000Sprites_WholeFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
