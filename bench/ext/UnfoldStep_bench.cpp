// The unfolding list and the step view on a 640 x 1136 headless surface (one pixel per
// point; Mesa llvmpipe here).
//   UnfoldList200x10_Unfold:  200 headers with 10 sub-items each, unfolded one after
//                             another as a tap does it (toggle, then refresh: fold the
//                             others, re-stack, scroll to it). Time per unfold.
//   StepView500_PagingWork:   500 items paged forward (and back from the end) whenever the
//                             last move has ended, for 600 frames: the page requests and
//                             the scheduler's step of the moves. Time per frame.
//   StepView500_PagingFrame:  the same with the director's whole frame (drawing, present),
//                             finished on the GPU.
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "ext/StepView.h"
#include "ext/UnfoldList.h"
#include "ext/UnfoldListExt.h"
#include "ext/UnfoldListItem.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same size serves as surface, frame and design resolution, so the scale between points and
// pixels is 1.
constexpr int kWidth = 640, kHeight = 1136;
constexpr int kHeaders = 200, kSubItems = 10;
constexpr int kStepItems = 500, kFrames = 600;
constexpr float kStep = 1.f / 60.f;

// The headless stage that the benchmarks here build before their timed loops. A failed surface
// leaves ok false and scene null, so callers test ok before touching either. The EglSurface is a
// member and is therefore freed only after the destructor's body, which keeps it in place while
// textures and GLView are torn down.
struct Surface {
    std::unique_ptr<engine::EglSurface> surface;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = nullptr;
    std::vector<std::string> files;
    bool ok = false;

    Surface()
    {
        surface.reset(engine::EglSurface::create(kWidth, kHeight));
        if (!surface)
            return;
        // Dropped first so that getInstance() does not hand back a view still set up for an
        // earlier benchmark's surface.
        engine::GLView::destroyInstance();
        engine::GLView* gl = engine::GLView::getInstance();
        gl->setSurface(surface.get());
        gl->setFrameSize(kWidth, kHeight);
        gl->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::ShowAll);
        director->reset();
        director->setOpenGLView(gl);
        director->setFixedTimeStep(true);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        ok = true;
    }
    // Runs after a failed constructor too, when the surface is null and files is empty.
    ~Surface()
    {
        director->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::GLView::destroyInstance();
        // The error_code overload of remove keeps a missing or locked file from throwing out of
        // the destructor.
        std::error_code ignored;
        for (const std::string& file : files)
            std::filesystem::remove(file, ignored);
    }

    // Writes a w x h PNG of four bytes a pixel, every byte 180, into the temporary folder; 600 x
    // 40 takes 96,000 bytes. A failed write returns an empty path, which callers must check. Only
    // written files are listed for the destructor to delete.
    std::string image(const char* name, int w, int h)
    {
        std::string path = (std::filesystem::temp_directory_path() / name).string();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4), 180);
        if (!engine::writePng(path, pixels.data(), w, h))
            return std::string();
        files.push_back(path);
        return path;
    }
};

void BM_UnfoldList200x10_Unfold(benchmark::State& state)
{
    Surface stage;
    // Without a stage no file is written, and the empty path leads to the same skip as a failed
    // write.
    std::string headerImage = stage.ok ? stage.image("courtside-bench-unfold-header.png", 600, 40) : "";
    std::string subImage = stage.ok ? stage.image("courtside-bench-unfold-sub.png", 560, 30) : "";
    if (headerImage.empty() || subImage.empty()) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    engine::Array* headers = engine::Array::create();
    for (int i = 1; i <= kHeaders; ++i) {
        UnfoldListItem* header = UnfoldListItem::create(headerImage.c_str());
        // Tags run from 1 to 200 while getHeaders() is indexed from 0, hence the tag - 1 in the
        // lookups below.
        header->setTag(i);
        for (int j = 0; j < kSubItems; ++j)
            header->addSubItems(UnfoldListItem::create(subImage.c_str()), engine::Point(0.f, 4.f));
        headers->addObject(header);
    }
    UnfoldListExt* wrapper
        = UnfoldListExt::create("bench", 10.f, headers, engine::Size(600.f, 1000.f), 0, false);
    wrapper->setPosition(engine::Point(320.f, 568.f));
    stage.scene->addChild(wrapper);
    // One frame runs before the timed loop, so the first frame with the list in the scene is not
    // counted.
    stage.director->mainLoop();
    UnfoldList* list = wrapper->getList();
    int tag = 0;
    for (auto _ : state) {
        // Goes 1, 2, ... 200 and would wrap to 1 again, so the index tag - 1 stays within 0 to
        // 199.
        tag = tag % kHeaders + 1;
        UnfoldListItem* header = list->getHeaders()[static_cast<std::size_t>(tag - 1)];
        // The call without an argument reads the state and the other sets its opposite. The flag
        // has to change before refresh(tag), which lays the list out from it.
        header->expand(!header->expand());
        list->refresh(tag);
    }
    // After the 200 iterations tag is 200, so this looks at the last header, index 199, which was
    // toggled once and must now be open.
    if (!list->getHeaders()[static_cast<std::size_t>(tag - 1)]->expand())
        state.SkipWithError("the last header did not unfold");
    state.counters["headers"] = kHeaders;
}
// As many iterations as headers: each one is toggled exactly once, and every timed step is an
// unfold.
BENCHMARK(BM_UnfoldList200x10_Unfold)->Iterations(kHeaders)->Unit(benchmark::kMicrosecond);

// Drives a StepView back and forth through its pages. The page and direction kept here follow the
// requests made, not the view's own position. The view pointer is not owned: it is used only while
// stage, and the scene within it, lives.
struct Pager {
    Surface stage;
    StepView* view = nullptr;
    int page = 1;
    int direction = 1;
    bool ok = false;

    Pager()
    {
        if (!stage.ok)
            return;
        engine::Layer* strip = engine::Layer::create();
        for (int i = 0; i < kStepItems; ++i) {
            auto* item = engine::LayerColor::create(engine::Color4B { 40, 200, 100, 255 }, 580.f, 300.f);
            // The anchor counts towards the position only with this flag off; the item is then
            // placed by its centre.
            item->ignoreAnchorPointForPosition(false);
            item->setAnchorPoint(engine::Point(0.5f, 0.5f));
            strip->addChild(item, 0, i);
        }
        view = StepView::create(engine::Size(600.f, 300.f), nullptr);
        // The gap completes the distance between pages: 580 points of item and 10 of space make
        // 590.
        view->setPspace(10.f);
        view->setEndTag(kStepItems);
        view->setEaseMove(2.f);
        // Three pages a second: a move of 590 points in a third of a second.
        view->setMoveSpeed(1770.f);
        view->setContainer(strip, nullptr);
        view->setPosition(engine::Point(20.f, 400.f));
        stage.scene->addChild(view);
        stage.director->mainLoop();
        ok = true;
    }

    // Asks for the next page once the last move (and its tail) is over.
    void requestPage()
    {
        // Returning before page changes means a frame spent waiting skips no page.
        if (view->isAnimating())
            return;
        // Turns round at either end before stepping: at 500 the direction becomes -1 and the next
        // page is 499; back at 1 it becomes 1 and the next is 2. At the start, page 1 with
        // direction 1 does not turn, so the first request is page 2.
        if (page == kStepItems || (page == 1 && direction < 0))
            direction = -direction;
        page += direction;
        view->goToItemByTag(page);
    }
};

void BM_StepView500_PagingWork(benchmark::State& state)
{
    Pager pager;
    if (!pager.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    // Updating the scheduler directly moves the view without the director's loop, so no drawing
    // enters the time.
    engine::Scheduler* scheduler = pager.stage.director->getScheduler();
    for (auto _ : state) {
        // Requested before the update, so that a new move is already under way when the frame's
        // step is taken.
        pager.requestPage();
        scheduler->update(kStep);
    }
    // A view that never left its first page would have timed idle frames, so the result is
    // rejected. At about 20 frames a move, 600 frames reach roughly page 30, far from the turn at
    // 500.
    if (pager.view->currentPage() < 2)
        state.SkipWithError("the view did not page");
    state.counters["pages"] = pager.view->currentPage();
}
BENCHMARK(BM_StepView500_PagingWork)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_StepView500_PagingFrame(benchmark::State& state)
{
    Pager pager;
    if (!pager.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    for (auto _ : state) {
        pager.requestPage();
        pager.stage.director->mainLoop();
        // Blocks until the GL commands issued so far are complete; otherwise their cost could slip
        // into a later iteration or out of the measurement.
        glFinish();
    }
    if (pager.view->currentPage() < 2)
        state.SkipWithError("the view did not page");
    state.counters["pages"] = pager.view->currentPage();
}
BENCHMARK(BM_StepView500_PagingFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
