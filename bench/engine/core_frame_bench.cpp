// Frame costs of the engine core: scheduler, actions, transforms and touch dispatch.
// Reported, not asserted.

#include "engine/actions/MoveBy.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/touch/TouchDispatcher.h"

#include "allocation_count.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

// Measures core engine work without GL drawing: updating and visiting many animated nodes, tearing
// them down, offering touches to handlers that refuse them, and running empty frames. The
// benchmarks share the Director singleton, so each one resets it at the start and again at the end
// to begin from a known state. Ticker is the load node: its tick only adds up time, which gives
// the scheduler one cheap callback per node.
struct Ticker : Node {
    float elapsed = 0.f;
    void tick(float dt) { elapsed += dt; }
};

// 10,000 nodes, each with a running move and a per-frame callback: one frame of
// scheduler + actions, then the transform pass of a visit (no GL).
void BM_CoreFrame10kNodes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Director* director = Director::getInstance();
    director->reset();
    director->setFixedTimeStep(true);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    for (int i = 0; i < count; ++i) {
        auto* node = new Ticker();
        node->setPosition(Point(static_cast<float>(i % 640), static_cast<float>(i % 960)));
        node->setContentSize(Size(10, 10));
        node->setAnchorPoint(Point(0.5f, 0.5f));
        // The z orders cycle through 0 to 4, so the children are not added in drawing order.
        scene->addChild(node, i % 5);
        // The scene holds its own reference after addChild, so dropping the creation reference
        // leaves the scene as owner and the node is still valid below.
        node->release();
        node->schedule(schedule_selector(Ticker::tick));
        // The two moves cancel out, so a node circles back to its start every two seconds, and the
        // endless repeat keeps the number of running actions constant from frame to frame. The
        // nullptr ends the argument list.
        node->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(1.f, Point(20, 5)), MoveBy::create(1.f, Point(-20, -5)), nullptr)));
    }
    // Drops the temporaries autoreleased during set-up, so their release does not fall into the
    // measured frames.
    PoolManager::instance().currentPool().clear();
    Scheduler* scheduler = director->getScheduler();
    const float dt = 1.f / 60.f;
    // Read after set-up, so that the difference covers the loop alone.
    unsigned long long allocationsBefore = benchAllocationCount();
    for (auto _ : state) {
        scheduler->update(dt);
        // The push and pop give each visit the same starting matrix, whatever the visit does to
        // the top of the stack.
        MatrixStack::modelView().push();
        scene->visit();
        MatrixStack::modelView().pop();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(benchAllocationCount() - allocationsBefore)
        / static_cast<double>(state.iterations());
    // The inverted rate is elapsed time divided by nodes times frames, in seconds: 10,000 nodes at
    // 2 ms a frame give 2e-7, which is 200 ns per node.
    state.counters["ns_per_node"]
        = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    director->reset();
}
BENCHMARK(BM_CoreFrame10kNodes)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Removing 10,000 scheduled, moving nodes with cleanup (a scene teardown).
void BM_CoreTeardown10kNodes(benchmark::State& state)
{
    Director* director = Director::getInstance();
    director->reset();
    for (auto _ : state) {
        state.PauseTiming();
        Scene* scene = Scene::create();
        for (int i = 0; i < 10000; ++i) {
            auto* node = new Ticker();
            scene->addChild(node);
            node->release();
            node->schedule(schedule_selector(Ticker::tick));
            node->runAction(MoveBy::create(1.f, Point(20, 5)));
        }
        // This scene is never handed to the director, so entering and leaving are called by hand.
        // Entering is set-up and stays off the clock; leaving and the removal are what is timed.
        scene->onEnter();
        state.ResumeTiming();
        scene->onExit();
        scene->removeAllChildrenWithCleanup(true);
        state.PauseTiming();
        // Nothing here releases the scene by hand, so it is left to the pool, cleared with the
        // clock stopped.
        PoolManager::instance().currentPool().clear();
        state.ResumeTiming();
    }
    director->reset();
}
BENCHMARK(BM_CoreTeardown10kNodes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Returning false leaves the touch unclaimed, so the dispatcher goes on to the next handler; asked
// counts the offers made to this one.
struct Decliner : TargetedTouchDelegate {
    int asked = 0;
    bool touchBegan(Touch*, Event*) override
    {
        ++asked;
        return false;
    }
};

// One touch (began and ended) offered to 1,000 targeted handlers that all decline.
void BM_CoreTouchThrough1000Handlers(benchmark::State& state)
{
    Director* director = Director::getInstance();
    director->reset();
    TouchDispatcher* dispatcher = director->getTouchDispatcher();
    // Sized once and never resized, because the dispatcher is given the addresses of the elements.
    std::vector<Decliner> handlers(static_cast<std::size_t>(state.range(0)));
    // The second argument cycles from -3 to 3 (index 0 gives -3, 6 gives 3, 7 gives -3 again), so
    // the handlers are not registered in sorted order.
    for (std::size_t i = 0; i < handlers.size(); ++i)
        dispatcher->addTargetedDelegate(&handlers[i], static_cast<int>(i % 7) - 3, true);
    int id = 0;
    for (auto _ : state) {
        dispatcher->touchBeganAt(id, Point(100, 100));
        dispatcher->touchEndedAt(id, Point(100, 100));
        // A new id on each pass makes every began and ended pair a separate touch.
        ++id;
    }
    benchmark::DoNotOptimize(handlers.front().asked);
    // Runs while handlers still exists, since the dispatcher was given pointers into it.
    director->reset();
}
BENCHMARK(BM_CoreTouchThrough1000Handlers)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Takes the second field of statm, resident pages, and scales it by the page size: 2,560 pages of
// 4,096 bytes give 10,240 KiB. Returns 0 when the file cannot be opened or parsed.
double residentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

// 100,000 headless frames of an empty scene, each auto-releasing a node: the pool must
// drain every frame, so resident memory stays flat.
void BM_CoreEmptySceneFrames(benchmark::State& state)
{
    Director* director = Director::getInstance();
    director->reset();
    director->setFixedTimeStep(true);
    director->runWithScene(Scene::create());
    // One frame runs before the first reading, so the cost of starting the scene is not mistaken
    // for growth.
    director->mainLoop();
    double before = residentKiB();
    for (auto _ : state) {
        for (int frame = 0; frame < state.range(0); ++frame) {
            Node::create();
            director->mainLoop();
        }
    }
    double after = residentKiB();
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_KiB"] = after;
    state.counters["frames"] = static_cast<double>(director->getTotalFrames());
    director->reset();
}
// With a single iteration the two memory readings bracket exactly 100,000 frames, and the reported
// time covers them all: 500 ms would mean 5 microseconds a frame.
BENCHMARK(BM_CoreEmptySceneFrames)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
