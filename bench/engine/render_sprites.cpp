// Sprite batch throughput: 10,000 sprites in one batch node, every one moved every frame,
// on a 720 x 1280 headless surface (Mesa llvmpipe here).
#include "engine/director/Director.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLView.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"

#include <GLES2/gl2.h>
#include "allocation_count.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 1280, kSprites = 10000;

struct Scene {
    std::unique_ptr<engine::EglSurface> surface;
    engine::SpriteBatchNode* batch = nullptr;
    std::vector<engine::Sprite*> sprites;
    std::string imagePath;
    bool ok = false;

    explicit Scene(int spriteSize)
    {
        // As in every game: the director's process-wide settings (its heap policy) apply.
        engine::Director::getInstance();
        surface.reset(engine::EglSurface::create(kWidth, kHeight));
        if (!surface)
            return;
        engine::GLView::destroyInstance();
        engine::GLView* view = engine::GLView::getInstance();
        view->setSurface(surface.get());
        view->setFrameSize(kWidth, kHeight);
        imagePath = (std::filesystem::temp_directory_path()
            / ("courtside-bench-sprite-" + std::to_string(spriteSize) + ".png"))
                        .string();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(spriteSize * spriteSize) * 4, 200);
        if (!engine::writePng(imagePath, pixels.data(), spriteSize, spriteSize))
            return;
        batch = engine::SpriteBatchNode::create(imagePath, kSprites);
        if (!batch)
            return;
        batch->retain();
        for (int i = 0; i < kSprites; ++i) {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(batch->getTexture());
            batch->addChild(sprite);
            sprites.push_back(sprite);
        }
        ok = true;
    }
    ~Scene()
    {
        if (batch)
            batch->release();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::GLView::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove(imagePath, ignored);
    }

    void move(int n)
    {
        float t = static_cast<float>(n) * 0.016f;
        for (int i = 0; i < kSprites; ++i) {
            float fi = static_cast<float>(i);
            sprites[static_cast<std::size_t>(i)]->setPosition(engine::Point(
                360.f + 300.f * std::sin(t + fi * 0.37f), 640.f + 600.f * std::cos(t * 1.3f + fi * 0.11f)));
        }
    }

    // Moves every sprite and draws the batch; the GL work is queued, not waited for.
    void frame(int n)
    {
        move(n);
        engine::GLView::getInstance()->beginFrame();
        batch->visit();
    }
};

// The engine's own share of a frame: moving the sprites and refreshing every quad of the
// atlas, without the GL driver's vertex processing.
void BM_Batch10kMovingSprites_EngineUpdate(benchmark::State& state)
{
    Scene scene(64);
    if (!scene.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        scene.move(n++);
        for (engine::Sprite* sprite : scene.sprites)
            sprite->updateTransform();
        benchmark::DoNotOptimize(scene.batch->getTextureAtlas()->getQuads());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_Batch10kMovingSprites_EngineUpdate)->Unit(benchmark::kMillisecond);

// The same update with the positions set from a script through the bindings
// (sprite:setPosition(x, y) for each of the 10,000 sprites), like a game written in Lua.
void BM_Batch10kMovingSprites_EngineUpdateFromLua(benchmark::State& state)
{
    Scene scene(64);
    if (!scene.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    auto* lua = new engine::LuaEngine();
    engine::ScriptEngineManager::instance().setScriptEngine(lua);
    engine::LuaStack* stack = lua->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_createtable(L, kSprites, 0);
    for (int i = 0; i < kSprites; ++i) {
        stack->pushObject(scene.sprites[static_cast<std::size_t>(i)], "Sprite");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "sprites");
    luaL_dostring(L, R"(
        local sin, cos = math.sin, math.cos
        function moveAll(n)
            local t = n * 0.016
            local list = sprites
            for i = 1, #list do
                local fi = i - 1
                list[i]:setPosition(360 + 300 * sin(t + fi * 0.37), 640 + 600 * cos(t * 1.3 + fi * 0.11))
            end
        end)");
    int n = 0;
    for (auto _ : state) {
        lua_getglobal(L, "moveAll");
        lua_pushinteger(L, n++);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        for (engine::Sprite* sprite : scene.sprites)
            sprite->updateTransform();
        benchmark::DoNotOptimize(scene.batch->getTextureAtlas()->getQuads());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    engine::ScriptEngineManager::instance().removeScriptEngine();
}
BENCHMARK(BM_Batch10kMovingSprites_EngineUpdateFromLua)->Unit(benchmark::kMillisecond);

// CPU cost of a frame: moving the sprites, refreshing the atlas and issuing the draw.
void BM_Batch10kMovingSprites_CpuPerFrame(benchmark::State& state)
{
    Scene scene(64);
    if (!scene.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    int n = 0;
    unsigned long long allocationsBefore = benchAllocationCount();
    for (auto _ : state) {
        scene.frame(n++);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(benchAllocationCount() - allocationsBefore)
        / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_Batch10kMovingSprites_CpuPerFrame)->Unit(benchmark::kMillisecond);

// The whole frame, rasterisation included (software rasteriser here).
void BM_Batch10kMovingSprites_WholeFrame(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        scene.frame(n++);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_Batch10kMovingSprites_WholeFrame)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond);

// Frames back to back as the runner presents them: flushed, not finished, so the CPU
// builds a frame while the rasteriser draws the one before (and a buffer the GPU still
// reads must not stall the next upload).
void BM_Batch10kMovingSprites_PipelinedFrames(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        scene.frame(n++);
        glFlush();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_Batch10kMovingSprites_PipelinedFrames)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
