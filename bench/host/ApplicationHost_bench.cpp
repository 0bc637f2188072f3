// Start-up and restart costs of the application host, headless (no GL surface; nothing
// is drawn because the director draws only through a surface-backed running scene).
#include "host/HostFixture.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using hosttest::HostWorld;

namespace {

// A main.lua of the size a game's entry has at its start: a few globals, the lifecycle
// functions and a running scene of 200 nodes built through the bindings. Each restart
// tears the previous scene down and builds the next.
const char* const kMain = R"(
GAME = { starts = (GAME and GAME.starts or 0) + 1 }
function KV_GO_TO_BACKGROUND() end
function KV_BACK_FROM_BACKGROUND() end
local root = Scene:create()
for i = 1, 200 do
    local node = Node:create()
    node:setPosition(i, i * 2)
    node:setTag(i)
    root:addChild(node)
end
GAME.root = root
local director = Director:getInstance()
if director:getRunningScene() then director:replaceScene(root) else director:runWithScene(root) end
)";

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void restartOnce(HostWorld& world)
{
    world.host()->gameRestart(nullptr);
    world.frames(1);
}

void BM_StartupToMainLua(benchmark::State& state)
{
    const bool firstStart = state.range(0) != 0;
    engine::setLogToStderr(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<HostWorld>();
        world->writeGameFile("main.lua", kMain);
        if (!firstStart)
            world->markResourcesCurrent();
        state.ResumeTiming();
        world->launch(1080.f, 1920.f);
        benchmark::DoNotOptimize(world->lua());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    engine::setLogToStderr(true);
}
// 1: first start (the writable resource folder is reset); 0: a later start.
BENCHMARK(BM_StartupToMainLua)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RestartWith200NodeScene(benchmark::State& state)
{
    engine::setLogToStderr(false);
    HostWorld world;
    world.writeGameFile("main.lua", kMain);
    world.markResourcesCurrent();
    world.launch(1080.f, 1920.f);
    world.frames(1);
    for (auto _ : state)
        restartOnce(world);
    // Shows that main.lua really built its scene in the last state.
    world.frames(1);
    world.runLua("SCRIPT_NODES = Director:getInstance():getRunningScene():getChildrenCount()");
    state.counters["script_nodes"]
        = std::stod(world.global("SCRIPT_NODES") == "nil" ? "0" : world.global("SCRIPT_NODES"));
    engine::setLogToStderr(true);
}
BENCHMARK(BM_RestartWith200NodeScene)->Unit(benchmark::kMillisecond);

// Resident memory must stay flat over many restarts: every closed state, its handlers
// and its objects are really released.
void BM_ThousandRestartsResidentMemory(benchmark::State& state)
{
    engine::setLogToStderr(false);
    HostWorld world;
    world.writeGameFile("main.lua", kMain);
    world.markResourcesCurrent();
    world.launch(1080.f, 1920.f);
    // Warm up allocator pools before the first reading.
    for (int i = 0; i < 50; ++i)
        restartOnce(world);
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        before = residentKilobytes();
        for (int i = 0; i < 1000; ++i)
            restartOnce(world);
        after = residentKilobytes();
    }
    state.counters["rss_before_kb"] = static_cast<double>(before);
    state.counters["rss_after_kb"] = static_cast<double>(after);
    state.counters["rss_growth_kb"] = static_cast<double>(after - before);
    engine::setLogToStderr(true);
}
BENCHMARK(BM_ThousandRestartsResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
