// 2,000 depth-sorted actors, each playing its animation and walking arched moves: the CPU
// cost of one frame's update (scheduler: move ticks, animation ticks) and of the whole
// frame with drawing, without and with the depth rule (a Lua position handler on every
// actor). Reported, not asserted; the update's goal is 5 ms a frame.
#include "vuRori/SortNode.h"
#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriNode.h"
#include "vuRori/vurori_tags.h"
#include "vuRori/zcMoveTo.h"

#include "newLuaLib/newLuaLib.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/ScriptEngineManager.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr int kActors = 2000;
constexpr float kWidth = 640, kHeight = 960;

// The process id in the name keeps concurrent runs apart. The path lives on the heap and is never
// destroyed, because the destructor of cleanup calls this function at exit, when a plain static
// path first built after cleanup would already be gone.
fs::path benchFolder()
{
    static const fs::path* s_dir = [] {
        auto* d = new fs::path(fs::temp_directory_path() / ("sortnode_bench_" + std::to_string(::getpid())));
        fs::create_directories(*d);
        return d;
    }();
    return *s_dir;
}

// A 32 x 32 stage at 30 frames a second: a ball and its shadow, the ball bouncing for 20
// frames.
std::string writeAnimation()
{
    const fs::path dir = benchFolder();
    // Opaque white RGBA for three 16 x 16 cells side by side; the plist below cuts them at x = 0,
    // 16 and 32.
    std::vector<unsigned char> rgba(48 * 16 * 4, 255);
    engine::writePng((dir / "actor.png").string(), rgba.data(), 48, 16);
    // The stream is a temporary, so the plist is flushed and closed at the end of this statement,
    // before any actor loads it.
    std::ofstream(dir / "actor.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
           "<key>actor.swf1.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{16,16}</string></dict><key>ball.png</key><dict><key>frame</key><string>{{16,0},{16,16}}"
           "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{16,16}</string></dict><key>shadow.png</key><dict><key>frame</"
           "key><string>{{32,0},{16,16}}"
           "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{16,16}</string></dict></dict><key>metadata</key><dict><key>format</key><integer>2</"
           "integer>"
           "<key>textureFileName</key><string>actor.png</string></dict></dict></plist>";
    const std::string path = (dir / "actor.vurori").string();
    FILE* file = std::fopen(path.c_str(), "wb");
    // The records go out in sequence: header, images, label, then the placements and a show for
    // each frame, and the end record last.
    vurori_handle handle;
    handle.width = 32;
    handle.height = 32;
    handle.setFrameRate(30);
    handle.writeData(file);
    const char* names[] = { "ball.png", "shadow.png" };
    // The ids given here, 1 for the ball and 2 for the shadow, are what characterId refers to in
    // the placements below.
    for (int id = 1; id <= 2; ++id) {
        vurori_image image;
        image.id = id;
        image.name = names[id - 1];
        image.writeData(file);
    }
    // Written ahead of the first frame; the crowd starts the section by this name, so the two
    // strings must match.
    vurori_lable label;
    label.name = "bounce";
    label.writeData(file);
    vurori_place place;
    place.hasMatrix = 1;
    vurori_show show;
    for (int frame = 0; frame < 20; ++frame) {
        const float t = static_cast<float>(frame) / 20.f;
        // Only frame 0 names a character for each depth. The later frames write 0 and just a
        // matrix for the same depth.
        place.characterId = frame == 0 ? 2 : 0;
        place.depth = 1;
        place.zOrder = 1;
        place.matrix = { 1, 0.5f, 0, 0, 16, 28 };
        place.writeData(file);
        place.characterId = frame == 0 ? 1 : 0;
        place.depth = 2;
        place.zOrder = 2;
        // The last value follows a parabola: 20 at frame 0, 8 at frame 5, 4 at frame 10, and back
        // to about 17 at frame 19, so the loop restarts without a visible jump.
        place.matrix = { 1, 1, 0, 0, 16, 20 - 16 * t * (1 - t) * 4 };
        place.writeData(file);
        show.writeData(file);
    }
    vurori_end end;
    end.writeData(file);
    // Closing flushes the buffered records, so the file is complete before its path is returned
    // for loading.
    std::fclose(file);
    return path;
}

// A deterministic spread of destinations over the screen.
Point spot(unsigned& state)
{
    // A linear congruential step that wraps at the width of unsigned. The caller's state is
    // advanced twice for each point, so the same seed gives the same points.
    state = state * 1664525u + 1013904223u;
    // Bits 8 to 23 are used, as the lowest bits of such a generator repeat quickly. 0..65535 maps
    // to 0..640, so 32768 lands at about 320.
    const float x = static_cast<float>(state >> 8 & 0xffff) / 65535.f * kWidth;
    state = state * 1664525u + 1013904223u;
    const float y = static_cast<float>(state >> 8 & 0xffff) / 65535.f * kHeight;
    return Point(x, y);
}

// Sets up surface, Lua engine, director, scene and actors in the constructor. m_ok becomes true
// only at its very end, so callers must check ok() before any other call; after an early return
// the destructor still runs and copes with the parts that were never made.
class ActorCrowd {
public:
    explicit ActorCrowd(bool depthRule)
    {
        m_surface.reset(
            GLSurface::create(true, static_cast<int>(kWidth), static_cast<int>(kHeight), "bench"));
        if (!m_surface)
            return;
        GLView* view = GLView::getInstance();
        view->setSurface(m_surface.get());
        view->setFrameSize(kWidth, kHeight);
        // The engine must be in place before the actors, since their position handlers are
        // references into its Lua state.
        m_lua = new LuaEngine();
        ScriptEngineManager::instance().setScriptEngine(m_lua);
        lua_State* L = m_lua->getLuaStack()->getLuaState();
        luaopen_newLuaLib(L);

        m_director = Director::getInstance();
        // The director is a singleton shared by successive crowds, so it is reset before this
        // crowd configures it.
        m_director->reset();
        m_director->setFixedTimeStep(true);
        m_director->setOpenGLView(view);
        m_scene = Scene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();

        const std::string anim = writeAnimation();
        const std::string sheet = (benchFolder() / "actor.plist").string();
        int handler = 0;
        if (depthRule) {
            // Running the chunk leaves the inner function on the stack, ready to be referenced.
            // Its body is empty, so the depth rule adds the cost of calling into Lua and no script
            // work.
            luaL_loadstring(L, "return function(actor, x, y) end");
            lua_pcall(L, 0, 1, 0);
            handler = LuaHandlerRegistry::reference(L, -1);
            lua_pop(L, 1);
        }
        for (int i = 0; i < kActors; ++i) {
            SortNode* actor = SortNode::create(anim.c_str(), i, sheet.c_str());
            if (!actor)
                return;
            if (depthRule) {
                // Each actor holds its own reference to the one function.
                LuaHandlerRegistry::push(L, handler);
                actor->registerPosChange(LuaHandlerRegistry::reference(L, -1));
                lua_pop(L, 1);
            }
            actor->setPosition(spot(m_state));
            actor->playSection("bounce");
            m_scene->addChild(actor);
            m_actors.push_back(actor);
            walk(actor);
        }
        // The actors hold references of their own by now, so the shared one can go; 0 means that
        // no handler was made.
        if (handler)
            LuaHandlerRegistry::remove(L, handler);
        // One frame runs before m_ok is set, which keeps first-frame work out of the measurements.
        m_director->mainLoop();
        m_ok = true;
    }
    // The order matters: scene and actors go first, then pooled objects and the animation data
    // left unused, and only then the Lua engine their handlers point into. m_surface is a member,
    // so it is destroyed after this body and outlasts the GLView teardown.
    ~ActorCrowd()
    {
        if (m_director)
            m_director->reset();
        PoolManager::instance().currentPool().clear();
        vuRoriNode::removeAllUnusing();
        if (m_lua)
            ScriptEngineManager::instance().removeScriptEngine();
        GLView::destroyInstance();
    }
    bool ok() const { return m_ok; }

    // What the game's finished handlers and section-end handlers do: keep every actor
    // walking and playing.
    void keepGoing()
    {
        for (SortNode* actor : m_actors) {
            // The section's 20 frames at 30 a second take about 40 steps of 1/60 s, so most calls
            // find the actor still playing.
            if (!actor->isPlaying())
                actor->playSection("bounce");
            if (actor->getQueuedMoveCount() == 0)
                walk(actor);
        }
    }
    // Goes straight to the scheduler with one fixed step, so nothing is drawn.
    void update() { m_director->getScheduler()->update(1.f / 60.f); }
    void frame() { m_director->mainLoop(); }

private:
    void walk(SortNode* actor)
    {
        // Gives 1.5 to just under 3.5 seconds, so the moves end at different times: a state of
        // 12345 leaves 345 and yields 2.19.
        const float duration = 1.5f + static_cast<float>(m_state % 1000) / 500.f;
        actor->moveTo(zcMoveTo::create(duration, spot(m_state), 40.f + static_cast<float>(m_state % 120)));
    }

    std::unique_ptr<GLSurface> m_surface;
    LuaEngine* m_lua = nullptr;
    Director* m_director = nullptr;
    Scene* m_scene = nullptr;
    // Plain pointers that this class does not release; they are used only while the scene is
    // alive.
    std::vector<SortNode*> m_actors;
    // Every crowd starts from the same seed, so the runs with and without the depth rule begin
    // with the same layout.
    unsigned m_state = 12345;
    bool m_ok = false;
};

void BM_ActorsUpdate(benchmark::State& state)
{
    // The argument is 0 or 1 from the registration below: without or with the Lua position
    // handler.
    ActorCrowd crowd(state.range(0) != 0);
    if (!crowd.ok()) {
        state.SkipWithError("no headless GL or the actors could not be made");
        return;
    }
    for (auto _ : state) {
        crowd.update();
        // Restarting sections and creating new moves is upkeep between frames, so it stays out of
        // the timing.
        state.PauseTiming();
        crowd.keepGoing();
        // update() bypasses the director's main loop, so the autoreleased objects are cleared by
        // hand here; otherwise they could pile up over the iterations.
        PoolManager::instance().currentPool().clear();
        state.ResumeTiming();
    }
    state.counters["actors"] = kActors;
}
BENCHMARK(BM_ActorsUpdate)->ArgName("depthRule")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ActorsWholeFrame(benchmark::State& state)
{
    ActorCrowd crowd(state.range(0) != 0);
    if (!crowd.ok()) {
        state.SkipWithError("no headless GL or the actors could not be made");
        return;
    }
    for (auto _ : state) {
        crowd.frame();
        state.PauseTiming();
        crowd.keepGoing();
        state.ResumeTiming();
    }
    state.counters["actors"] = kActors;
}
BENCHMARK(BM_ActorsWholeFrame)->ArgName("depthRule")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Removes the folder at process exit. If no benchmark used it, benchFolder() creates it here and
// it is deleted at once.
struct Cleanup {
    ~Cleanup() { fs::remove_all(benchFolder()); }
} cleanup;

} // namespace
