// Time to a ready node tree: a compiled scene of 1,000 nodes with 20 timelines read by
// the scene reader, against the same tree built by Lua calls (the same properties, and
// 20 two-step move sequences standing for the timelines). The ratio is the reader's
// gain over a script building its screen by hand.
#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/ccb/AnimationManager.h"
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/ccb/SceneFile.h"
#include "engine/ccb/SceneReader.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/lua/LuaEngine.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using namespace engine;
using namespace engine::scenefile;

// Two benchmarks build matching trees of 1,000 nodes under a root: one parses bytes that
// compiledScene() serialises once in memory, the other calls a Lua builder function. Each
// iteration makes one whole tree on the clock, then pauses timing and drains the current
// autorelease pool so that trees do not pile up. Both begin by resetting the shared Director, and
// the Lua one also installs a process-wide script engine that it must remove again. The constants
// shape only the C++ tree; the Lua text repeats them as literals, so the two must change together.
constexpr int kGroups = 10;
constexpr int kPerGroup = 99; // 10 groups + 990 leaves = 1,000 nodes under the root
// Ten of these go to the first leaf of each group and the other ten to the groups. The loop that
// hands out the rest indexes groups directly, so the value must not exceed 2 * kGroups.
constexpr int kTimelines = 20;

// Sets only x and y; y stays 0 for types that carry a single number, such as Float.
Property property(const char* name, ValueType type, float x, float y = 0.f)
{
    Property p { name, {} };
    p.value.type = type;
    p.value.x = x;
    p.value.y = y;
    return p;
}

std::vector<unsigned char> compiledScene()
{
    Document doc;
    doc.sequences = { { "in", 1.f, -1 } };
    doc.root.className = "Node";
    int timelines = 0;
    for (int g = 0; g < kGroups; ++g) {
        NodeDesc group;
        group.className = "Node";
        group.properties = { property("position", ValueType::Position, 10.f * static_cast<float>(g), 20.f),
            property("contentSize", ValueType::Size, 100, 100) };
        for (int i = 0; i < kPerGroup; ++i) {
            NodeDesc leaf;
            leaf.className = "Node";
            const float f = static_cast<float>(i);
            leaf.properties = { property("position", ValueType::Position, f, f),
                property("contentSize", ValueType::Size, 10, 10),
                property("anchorPoint", ValueType::Point, 0.5f, 0.5f),
                property("scale", ValueType::ScaleXY, 1.5f, 1.5f),
                property("rotation", ValueType::Float, f) };
            // Only leaf 0 of each group qualifies, so this branch runs ten times and leaves
            // timelines at 10 when the tree is complete.
            if (timelines < kTimelines && i == 0) {
                ++timelines;
                Timeline t;
                t.property = "position";
                t.type = ValueType::Position;
                // a and c keep the same default value and only b moves to x = 100, which makes an
                // out-and-back path over one second. It pairs with the two 0.5-second MoveTo steps
                // in the Lua script.
                Keyframe a, b, c;
                a.value.type = b.value.type = c.value.type = ValueType::Position;
                b.time = 0.5f;
                b.value.x = 100.f;
                c.time = 1.f;
                t.keyframes = { a, b, c };
                leaf.timelines = { t };
            }
            group.children.push_back(std::move(leaf));
        }
        doc.root.children.push_back(std::move(group));
    }
    // The remaining timelines on the groups themselves.
    for (int g = 0; timelines < kTimelines; ++g, ++timelines)
        doc.root.children[static_cast<std::size_t>(g)].timelines = doc.root.children[0].children[0].timelines;
    std::vector<unsigned char> bytes;
    std::string error;
    write(doc, bytes, error);
    return bytes;
}

void BM_ReadCompiledScene(benchmark::State& state)
{
    Director::getInstance()->reset();
    const auto bytes = compiledScene();
    for (auto _ : state) {
        // A new reader and a new default loader library are made on each pass, so their
        // construction is part of the measured time.
        auto* reader = new SceneReader(NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
        Node* root
            = reader->readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 960), "bench");
        benchmark::DoNotOptimize(root);
        // Checking the track count as well as the root keeps a tree that lost its timelines from
        // being reported as a fast load.
        if (!root || reader->getAnimationManager()->getTrackCount() != kTimelines)
            state.SkipWithError("the scene did not load");
        // Tearing the tree down is not part of getting it ready.
        state.PauseTiming();
        // The reader is owned here through new, so it is released by hand; root is not, its
        // lifetime being left to the pool that the next line clears.
        reader->release();
        PoolManager::instance().currentPool().clear();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadCompiledScene)->Unit(benchmark::kMicrosecond);

// The chunk returns a function instead of building at once, so the text is compiled a single time
// and each iteration pays only for the calls. moved reaches 10 in the nested loop, and the last
// loop raises it to 20 by animating the ten groups.
const char* const kLuaBuild = R"(
return function()
    local root = Node:create()
    local moved = 0
    for g = 0, 9 do
        local group = Node:create()
        group:setPosition(Point(10 * g, 20))
        group:setContentSize(Size(100, 100))
        root:addChild(group)
        for i = 0, 98 do
            local leaf = Node:create()
            leaf:setPosition(Point(i, i))
            leaf:setContentSize(Size(10, 10))
            leaf:setAnchorPoint(Point(0.5, 0.5))
            leaf:setScaleX(1.5)
            leaf:setScaleY(1.5)
            leaf:setRotation(i)
            group:addChild(leaf)
            if i == 0 then
                moved = moved + 1
                leaf:runAction(Sequence:createWithTwoActions(MoveTo:create(0.5, Point(100, 0)), MoveTo:create(0.5, Point(0, 0))))
            end
        end
    end
    for g = 0, 9 do
        if moved < 20 then
            moved = moved + 1
            root:getChildren():objectAtIndex(g):runAction(
                Sequence:createWithTwoActions(MoveTo:create(0.5, Point(100, 0)), MoveTo:create(0.5, Point(0, 0))))
        end
    end
    return root
end
)";

void BM_BuildSameTreeFromLua(benchmark::State& state)
{
    Director::getInstance()->reset();
    auto* engineLua = new LuaEngine();
    ScriptEngineManager::instance().setScriptEngine(engineLua);
    lua_State* L = engineLua->getLuaStack()->getLuaState();
    // Loading leaves the chunk on the stack and the call replaces it with the builder function. If
    // either fails, the message on top belongs to the Lua state, so it is passed on before the
    // engine is removed.
    if (luaL_loadstring(L, kLuaBuild) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        ScriptEngineManager::instance().removeScriptEngine();
        return;
    }
    // Pops the builder and anchors it in the registry, so the full collections between iterations
    // cannot free it.
    const int build = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, build);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        state.PauseTiming();
        // Popping the result drops Lua's stack reference to the root before the cleanup. The moves
        // have to be removed explicitly because no frame ever advances them to their end, and the
        // collection comes last so that one tree's garbage is not charged to the next.
        lua_pop(L, 1);
        Director::getInstance()->getActionManager()->removeAllActions();
        PoolManager::instance().currentPool().clear();
        lua_gc(L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, build);
    ScriptEngineManager::instance().removeScriptEngine();
}
BENCHMARK(BM_BuildSameTreeFromLua)->Unit(benchmark::kMicrosecond);

} // namespace
