// The carousel and the circle menu under one finger on a 640 x 1136 headless surface (one
// pixel per point; Mesa llvmpipe here). Each iteration is one frame at the fixed 1/60 s
// step, so the reported time is per frame.
//   CircleUi50_WidgetWork:    a 50-item carousel dragged left and right for 600 frames:
//                             the finger's move through the touch dispatcher (the drag,
//                             the wrap) and the scale and grey pass over every item.
//   CircleUi50_WholeFrame:    the move, then the director's whole frame (scheduler,
//                             clipped drawing, present), finished on the GPU.
//   CircleMenu24_WidgetWork:  a 24-item ring kept spinning by a finger at 8 points a
//                             frame: the move and one spin step (placement, depth sort,
//                             z-orders).
//   CircleMenu24_WholeFrame:  the move, then the director's whole frame.
#include "engine/director/Director.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/touch/TouchDispatcher.h"
#include "ext/CircleMenu.h"
#include "ext/CircleUi.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 1136, kFrames = 600;

enum class Widget { Carousel, Ring };

struct Stage {
    std::unique_ptr<engine::EglSurface> surface;
    std::string imagePath;
    engine::Director* director = engine::Director::getInstance();
    CircleUi* carousel = nullptr;
    CircleMenu* ring = nullptr;
    bool ok = false;
    int frame = 0;

    explicit Stage(Widget widget)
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
        imagePath = (std::filesystem::temp_directory_path() / "courtside-bench-menus-item.png").string();
        std::vector<unsigned char> pixels(96 * 96 * 4, 200);
        if (!engine::writePng(imagePath, pixels.data(), 96, 96))
            return;
        engine::Scene* scene = engine::Scene::create();
        if (widget == Widget::Carousel) {
            carousel = CircleUi::create(engine::Size(600, 200));
            carousel->setPosition(engine::Point(320, 568));
            engine::Array* items = engine::Array::create();
            for (int i = 0; i < 50; ++i)
                items->addObject(engine::Sprite::create(imagePath));
            carousel->addPersNodes(items, engine::Size(120, 120));
            carousel->setScaleChild(1.f, 0.5f);
            scene->addChild(carousel);
        } else {
            ring = CircleMenu::create(engine::Size(560, 300));
            ring->setPosition(engine::Point(40, 400));
            for (int i = 0; i < 24; ++i)
                ring->addComponent(engine::Sprite::create(imagePath));
            scene->addChild(ring);
            ring->reloadData();
        }
        director->runWithScene(scene);
        director->mainLoop();
        director->getTouchDispatcher()->touchBeganAt(1, fingerAt(0));
        director->mainLoop();
        ok = carousel ? carousel->getChildrenCount() == 50 : ring->getChildrenCount() == 24;
    }
    ~Stage()
    {
        director->getTouchDispatcher()->touchEndedAt(1, fingerAt(frame));
        director->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::GLView::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove(imagePath, ignored);
    }

    // Across the carousel and back at 8 points a frame: x between 160 and 480.
    engine::Point fingerAt(int n) const
    {
        int phase = n % 80;
        float x = phase < 40 ? 160.f + 8.f * static_cast<float>(phase)
                             : 480.f - 8.f * static_cast<float>(phase - 40);
        return engine::Point(x, ring ? 550.f : 568.f);
    }

    void moveFinger() { director->getTouchDispatcher()->touchMovedAt(1, fingerAt(++frame)); }
};

void reportPerFrame(benchmark::State& state)
{
    state.counters["frames"] = static_cast<double>(state.iterations());
}

void BM_CircleUi50_WidgetWork(benchmark::State& state)
{
    Stage stage(Widget::Carousel);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    // Past the dragging-time threshold without running the scheduler.
    stage.carousel->setDraggingTime(1.f);
    for (auto _ : state) {
        stage.moveFinger();
        stage.carousel->checkPoint(1.f / 60.f);
    }
    if (!stage.carousel->isMoved())
        state.SkipWithError("the finger did not drag the carousel");
    reportPerFrame(state);
}
BENCHMARK(BM_CircleUi50_WidgetWork)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_CircleUi50_WholeFrame(benchmark::State& state)
{
    Stage stage(Widget::Carousel);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        stage.moveFinger();
        stage.director->mainLoop();
        glFinish();
    }
    if (!stage.carousel->isMoved())
        state.SkipWithError("the finger did not drag the carousel");
    reportPerFrame(state);
}
BENCHMARK(BM_CircleUi50_WholeFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_CircleMenu24_WidgetWork(benchmark::State& state)
{
    Stage stage(Widget::Ring);
    if (!stage.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        stage.moveFinger();
        stage.ring->update(CircleMenu::kStepInterval);
    }
    if (!stage.ring->isTouching())
        state.SkipWithError("the finger did not hold the ring");
    reportPerFrame(state);
}
BENCHMARK(BM_CircleMenu24_WidgetWork)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_CircleMenu24_WholeFrame(benchmark::State& state)
{
    Stage stage(Widget::Ring);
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
BENCHMARK(BM_CircleMenu24_WholeFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
