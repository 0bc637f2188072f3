// The table widgets' own per-frame work, with their cell sources in Lua, on a 640 x 1136
// headless surface (one pixel per point). Each iteration is one frame at the fixed
// 1/60 s step; the frame's drawing is left out, so the time is the widget's CPU alone.
//   TableViewEndToEnd: a TableView of 100,000 cells, 3 across and 8 lines to the view,
//     scrolled from its first line to its last in 600 frames (about 55 lines a frame):
//     the did-scroll fill with its Lua cell source, recycling and the scroll bar.
//     "cells_made" counts the cells the source had to create (the rest came from
//     dequeueCell); "most_in_use" is the largest number of cells in use after a frame,
//     against "visible_plus_one" = (8 + 1) lines x 3.
//   TableViewFingerDrag: the same table dragged by a finger through the touch dispatcher,
//     up 8 points a frame for 100 frames and down again (a line of 142 points comes in
//     every 18 frames or so): the drag, the touch rules, the fill and the scroll bar of
//     an ordinary frame.
//   PageViewDocking: a PageView of 1,000 pages; every 10 frames a finger drags 240
//     points left in two frames and lifts, so the table docks on the next page (the
//     0.15 s animation, run by the scheduler, ends before the next finger lands): the
//     touches, fill, recycling, page and move handlers. "last_page" is the page reached
//     after the last iteration (one page per 10 frames).
//   TableViewScrolledWholeFrame: the peer bench's list row without LÖVE: a TableView of
//     10,000 rows, one column, 16 to the 640 x 1136 design view shown on a 720 x 1280
//     surface, each row a LayerColor band and a 64 x 64 sprite, recoloured by its Lua
//     cell source on reuse; scrolled 37 points a frame, the whole frame drawn and
//     rasterised (glFinish). "cells_made" counts the cells the source had to create.
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/egl/EglSurface.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/touch/TouchDispatcher.h"
#include "ext/PageView.h"
#include "ext/TableView.h"
#include "newLuaLib/newLuaLib.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kWidth = 640, kHeight = 1136, kFrames = 600;
constexpr float kStep = 1.f / 60.f;

struct Stage {
    std::unique_ptr<engine::EglSurface> surface;
    engine::Director* director = engine::Director::getInstance();
    engine::LuaEngine* lua = nullptr;
    lua_State* L = nullptr;
    engine::Scene* scene = nullptr;
    bool ok = false;

    // A surface of width x height pixels showing the kWidth x kHeight design view.
    explicit Stage(int width = kWidth, int height = kHeight)
    {
        surface.reset(engine::EglSurface::create(width, height));
        if (!surface)
            return;
        engine::GLView::destroyInstance();
        engine::GLView* gl = engine::GLView::getInstance();
        gl->setSurface(surface.get());
        gl->setFrameSize(static_cast<float>(width), static_cast<float>(height));
        gl->setDesignResolutionSize(kWidth, kHeight, engine::ResolutionPolicy::ShowAll);
        director->reset();
        director->setOpenGLView(gl);
        director->setFixedTimeStep(true);
        lua = new engine::LuaEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(lua);
        L = lua->getLuaStack()->getLuaState();
        luaopen_newLuaLib(L);
        lua_settop(L, 0);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        ok = true;
    }
    ~Stage()
    {
        director->reset();
        engine::ScriptEngineManager::instance().removeScriptEngine();
        engine::GLView::destroyInstance();
    }

    bool run(const char* code)
    {
        if (luaL_dostring(L, code) != 0) {
            lua_settop(L, 0);
            return false;
        }
        return true;
    }
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return object;
    }
    double number(const char* name)
    {
        lua_getglobal(L, name);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // The end of a frame: what the frame pool holds (dequeued cells, say) goes.
    void endFrame() { engine::PoolManager::instance().currentPool().clear(); }
};

void TableViewEndToEnd(benchmark::State& state)
{
    Stage stage;
    if (!stage.ok || !stage.run(R"(
            made = 0
            tv = TableView:createTableView(Size(640, 1136))
            tv:setLayoutParams(8, 3)
            tv:setNumberOfCellsInTableView(100000)
            tv:registerScriptTapHandler(function(t, index)
                local cell = t:dequeueCell()
                if not cell then
                    cell = TableViewCell:new_local()
                    made = made + 1
                end
                return cell
            end)
            scrolled = 0
            tv:registerOnScrollHandler(function(scale, y) scrolled = scrolled + 1 end)
            tv:reloadData()
        )")) {
        state.SkipWithError("no headless surface or no table");
        return;
    }
    TableView* table = stage.global<TableView>("tv");
    table->retain();
    stage.scene->addChild(table);
    const float top = table->minContainerOffset().y;
    unsigned mostInUse = table->cellsInUse();
    int frame = 0;
    for (auto _ : state) {
        frame = frame % kFrames + 1;
        table->setContentOffset(engine::Point(0.f, top - top * static_cast<float>(frame) / kFrames));
        mostInUse = std::max(mostInUse, table->cellsInUse());
        stage.endFrame();
    }
    state.counters["cells_made"] = stage.number("made");
    state.counters["most_in_use"] = mostInUse;
    state.counters["visible_plus_one"] = (8 + 1) * 3;
    table->removeFromParent();
    table->release();
}
BENCHMARK(TableViewEndToEnd)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void TableViewFingerDrag(benchmark::State& state)
{
    Stage stage;
    if (!stage.ok || !stage.run(R"(
            tv = TableView:createTableView(Size(640, 1136))
            tv:setLayoutParams(8, 3)
            tv:setNumberOfCellsInTableView(100000)
            tv:registerScriptTapHandler(function(t, index)
                return t:dequeueCell() or TableViewCell:new_local()
            end)
            fills = 0
            tv:registerOnScrollHandler(function(scale, y) fills = fills + 1 end)
            tv:reloadData()
        )")) {
        state.SkipWithError("no headless surface or no table");
        return;
    }
    TableView* table = stage.global<TableView>("tv");
    table->retain();
    stage.scene->addChild(table);
    // Start a third of the way down, so that both directions have lines to bring in.
    table->setContentOffset(engine::Point(0.f, table->minContainerOffset().y * 0.66f));
    engine::TouchDispatcher* touches = stage.director->getTouchDispatcher();
    touches->touchBeganAt(1, engine::Point(320.f, 200.f));
    int frame = 0;
    for (auto _ : state) {
        const int phase = ++frame % 200;
        const float y = phase < 100 ? 200.f + 8.f * static_cast<float>(phase)
                                    : 1000.f - 8.f * static_cast<float>(phase - 100);
        touches->touchMovedAt(1, engine::Point(320.f, y));
        stage.endFrame();
    }
    touches->touchEndedAt(1, engine::Point(320.f, 200.f));
    state.counters["cells_in_use"] = table->cellsInUse();
    state.counters["fills"] = stage.number("fills"); // one per frame that moved the content
    table->removeFromParent();
    table->release();
}
BENCHMARK(TableViewFingerDrag)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void TableViewScrolledWholeFrame(benchmark::State& state)
{
    Stage stage(720, 1280);
    if (stage.ok) {
        lua_pushstring(stage.L, COURTSIDE_SOURCE_DIR "/bench/peer/assets");
        lua_setglobal(stage.L, "COURTSIDE_ASSETS");
    }
    if (!stage.ok || !stage.run(R"(
            local W, H = 640, 1136
            local rowHeight = H / 16
            local icon = TextureCache:getInstance():addImage(COURTSIDE_ASSETS .. "/sprite64.png")
            made = 0
            tv = TableView:createTableView(Size(W, H))
            tv:setLayoutParams(16, 1)
            tv:setNumberOfCellsInTableView(10000)
            tv:setScrollBarVisible(false)
            tv:registerScriptTapHandler(function(t, index)
                local cell = t:dequeueCell()
                if not cell then
                    cell = TableViewCell:new_local()
                    local band = LayerColor:create(Color4B(0, 0, 0, 255), W, rowHeight - 4)
                    band:setPosition(0, 2)
                    cell:addChild(band, 0, 1)
                    local sprite = Sprite:createWithTexture(icon)
                    sprite:setPosition(40, rowHeight / 2)
                    cell:addChild(sprite, 1, 2)
                    made = made + 1
                end
                cell:getChildByTag(1):setColor(Color3B(40 + (index * 53) % 160, 60 + (index * 31) % 120, 90))
                return cell
            end)
            tv:reloadData()
            top = tv:getContentOffset().y
        )")) {
        state.SkipWithError("no headless surface or no table");
        return;
    }
    TableView* table = stage.global<TableView>("tv");
    table->retain();
    stage.scene->addChild(table);
    const auto top = static_cast<float>(stage.number("top"));
    const float bottom = table->maxContainerOffset().y;
    float offset = top;
    for (auto _ : state) {
        offset += 37.f;
        if (offset > bottom)
            offset = top;
        table->setContentOffset(engine::Point(0.f, offset));
        stage.director->mainLoop();
        glFinish();
    }
    state.counters["cells_made"] = stage.number("made");
    table->removeFromParent();
    table->release();
}
BENCHMARK(TableViewScrolledWholeFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void PageViewDocking(benchmark::State& state)
{
    Stage stage;
    if (!stage.ok || !stage.run(R"(
            made, pages, moves = 0, 0, 0
            pv = PageView:create()
            pv:addView(1000, Size(640, 400), Size(640, 400), 0)
            pv:registerScriptTapHandler(function(cell, index)
                if not cell then
                    cell = TableViewCell:new_local()
                    made = made + 1
                end
                return cell
            end)
            pv:registPageCallBackHandler(function(page) pages = page end)
            pv:registerScriptMoveHandler(function() moves = moves + 1 end)
            pv:setViewSize(Size(640, 400), Size(640, 400))
        )")) {
        state.SkipWithError("no headless surface or no page view");
        return;
    }
    PageView* view = stage.global<PageView>("pv");
    view->retain();
    view->setPosition(engine::Point(0.f, 300.f));
    stage.scene->addChild(view);
    engine::TouchDispatcher* touches = stage.director->getTouchDispatcher();
    engine::Scheduler* scheduler = stage.director->getScheduler();
    int frame = 0;
    unsigned mostInUse = 0;
    for (auto _ : state) {
        // The scheduler first, so that the last step of the docking animation comes before
        // the next finger lands.
        scheduler->update(kStep);
        const int step = frame % 10;
        if (step == 0) {
            touches->touchBeganAt(1, engine::Point(600.f, 500.f));
            touches->touchMovedAt(1, engine::Point(590.f, 500.f)); // passes the drag threshold
        } else if (step == 1) {
            touches->touchMovedAt(1, engine::Point(360.f, 500.f));
            touches->touchEndedAt(1, engine::Point(360.f, 500.f));
        }
        mostInUse = std::max(mostInUse, view->getTable()->cellsInUse());
        stage.endFrame();
        ++frame;
    }
    state.counters["cells_made"] = stage.number("made");
    state.counters["last_page"] = stage.number("pages");
    state.counters["most_in_use"] = mostInUse;
    view->removeFromParent();
    view->release();
}
BENCHMARK(PageViewDocking)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
