/*
 * Runs a folder of Lua test scripts inside the live engine and prints a PASS or FAIL line per
 * outcome. Each script gets its own Lua engine and running scene, torn down before the next script
 * starts. The script body, and then the cases it registered, run as coroutines: a call such as
 * test.frames(2) yields a command table, the native loop carries it out and resumes the coroutine
 * with the results. Frames and touches therefore run while the test coroutine is suspended.
 */
#include "engine/script/driver/ScriptTestDriver.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/touch/TouchDispatcher.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

namespace {

// Constant-initialised, so an opener installed from another file's static initialiser
// is never overwritten by this one's.
ScriptTestDriver::ModuleOpener s_moduleOpener = nullptr;

// The script side of `test`: requests to the driver are yields of a command table.
const char* const kTestLibrary = R"lua(
local test = { cases = {} }
local yield = coroutine.yield

function test.frames(n) yield({ "frames", n or 1 }) end
function test.touchBegan(x, y, id) yield({ "touch", "began", x, y, id or 1 }) end
function test.touchMoved(x, y, id) yield({ "touch", "moved", x, y, id or 1 }) end
function test.touchEnded(x, y, id) yield({ "touch", "ended", x, y, id or 1 }) end
function test.touchCancelled(x, y, id) yield({ "touch", "cancelled", x, y, id or 1 }) end
function test.tap(x, y, id)
    test.touchBegan(x, y, id)
    test.touchEnded(x, y, id)
end
function test.pixel(x, y) return yield({ "pixel", x, y }) end
function test.screenshot(path) return yield({ "screenshot", path }) end

local function describe(v)
    if type(v) == "string" then return string.format("%q", v) end
    return tostring(v)
end
function test.fail(message) error(message or "failed", 2) end
function test.equal(actual, expected, message)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", message or "not equal",
            describe(expected), describe(actual)), 2)
    end
end
function test.near(actual, expected, tolerance, message)
    if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
        error(string.format("%s: expected %s within %s, got %s", message or "not near",
            describe(expected), describe(tolerance), describe(actual)), 2)
    end
end
function test.truthy(value, message)
    if not value then error(message or "expected a true value", 2) end
end
function test.case(name, fn)
    test.cases[#test.cases + 1] = { name = tostring(name), fn = fn }
end
return test
)lua";

// reason stays empty for a pass; for a failure it is the text printed after the name.
struct Outcome {
    bool passed = false;
    std::string reason;
};

// Drives test coroutines on one Lua state. m_frames lives here rather than in each coroutine, so a
// script's body and its cases draw on a single frame budget. The state pointer is borrowed: the
// object must not be used once finishEngine has deleted the engine.
class TestRun {
public:
    explicit TestRun(LuaEngine* engine)
        : L(engine->getLuaStack()->getLuaState())
    {
    }

    // Runs the function on top of L's stack (popped) as a coroutine until it ends.
    Outcome runCoroutine()
    {
        lua_State* co = lua_newthread(L);
        // luaL_ref also pops the thread, which puts the function back on top for the move that
        // follows.
        int threadRef = luaL_ref(L, LUA_REGISTRYINDEX); // keeps the thread alive
        lua_xmove(L, co, 1);
        Outcome outcome = drive(co);
        luaL_unref(L, LUA_REGISTRYINDEX, threadRef);
        return outcome;
    }

private:
    Outcome drive(lua_State* co)
    {
        int arguments = 0;
        for (;;) {
            // The arguments are the results of the previous request and become the return values
            // of the yield in the test library. The first resume passes none.
            int status = lua_resume(co, arguments);
            if (status == 0)
                return { true, {} };
            if (status != LUA_YIELD) {
                const char* message = lua_tostring(co, -1);
                // A failed coroutine keeps its call stack, so the traceback can still be read from
                // co. The text is built on L and copied into the outcome before it is popped.
                luaL_traceback(L, co, message ? message : "(error object is not a string)", 0);
                Outcome failed { false, lua_tostring(L, -1) };
                lua_pop(L, 1);
                return failed;
            }
            // A yield the script makes itself, without a command table, is resumed at once with no
            // results and no frame run.
            if (!lua_istable(co, -1)) {
                lua_settop(co, 0);
                arguments = 0;
                continue;
            }
            std::string failure;
            arguments = perform(co, failure);
            // A failed request ends the test: the coroutine is left suspended and is not resumed.
            if (!failure.empty())
                return { false, failure };
        }
    }

    // Carries out the command table on top of co and leaves its results there.
    int perform(lua_State* co, std::string& failure)
    {
        int command = lua_gettop(co);
        // Pushes one field and returns its absolute index. Earlier indices stay valid as the stack
        // grows, so it does not matter which of the two Point coordinates is evaluated first.
        auto field = [&](int index) {
            lua_rawgeti(co, command, index);
            return lua_gettop(co);
        };
        std::string name = lua_tostring(co, field(1)) ? lua_tostring(co, -1) : "";
        Director* director = Director::getInstance();
        if (name == "frames") {
            int count = static_cast<int>(lua_tointeger(co, field(2)));
            for (int i = 0; i < count; ++i) {
                // The count goes up before the comparison, so exactly kFrameLimit frames may run.
                // If the limit were 100, the request for frame 101 would fail before entering the
                // main loop.
                if (++m_frames > ScriptTestDriver::kFrameLimit) {
                    failure = "ran past the frame limit of " + std::to_string(ScriptTestDriver::kFrameLimit);
                    break;
                }
                director->mainLoop();
            }
        } else if (name == "touch") {
            std::string phase = lua_tostring(co, field(2)) ? lua_tostring(co, -1) : "";
            Point point(static_cast<float>(lua_tonumber(co, field(3))),
                static_cast<float>(lua_tonumber(co, field(4))));
            int id = static_cast<int>(lua_tointeger(co, field(5)));
            TouchDispatcher* touches = director->getTouchDispatcher();
            if (phase == "began")
                touches->touchBeganAt(id, point);
            else if (phase == "moved")
                touches->touchMovedAt(id, point);
            else if (phase == "ended")
                touches->touchEndedAt(id, point);
            else
                touches->touchCancelledAt(id, point);
        } else if (name == "pixel") {
            int x = static_cast<int>(lua_tointeger(co, field(2)));
            int y = static_cast<int>(lua_tointeger(co, field(3)));
            lua_settop(co, 0);
            GLSurface* surface = GLView::getInstance()->getSurface();
            // Valid coordinates run from 0 to size - 1: on a 100 by 50 surface, (99, 49) is read,
            // while x = 100 returns nil without a capture.
            if (!surface || x < 0 || y < 0 || x >= surface->getWidth() || y >= surface->getHeight()) {
                lua_pushnil(co);
                return 1;
            }
            CapturedFrame pixel = captureFramebuffer(x, y, 1, 1);
            // The script gets four integers even when the capture does not hold exactly four
            // values; they are then all 0.
            for (std::size_t i = 0; i < 4; ++i)
                lua_pushinteger(co, pixel.pixels.size() == 4 ? pixel.pixels[i] : 0);

            return 4;
        } else if (name == "screenshot") {
            std::string path = lua_tostring(co, field(2)) ? lua_tostring(co, -1) : "";
            GLSurface* surface = GLView::getInstance()->getSurface();
            // Without a surface or a path nothing is captured and the script gets false.
            bool written = surface && !path.empty()
                && writePng(path, captureFramebuffer(surface->getWidth(), surface->getHeight()));
            lua_settop(co, 0);
            lua_pushboolean(co, written ? 1 : 0);
            return 1;
        } else {
            failure = "unknown test request '" + name + "'";
        }
        // Frame and touch requests, and failed ones, hand nothing back, so the command table and
        // its fields are dropped.
        lua_settop(co, 0);
        return 0;
    }

    lua_State* L;
    int m_frames = 0;
};

// A fresh Lua engine (with the installed host modules, if any) and a fresh running scene.
LuaEngine* prepareEngine()
{
    Director* director = Director::getInstance();
    director->reset();
    GLView* view = GLView::getInstance();
    if (GLSurface* surface = view->getSurface()) {
        // Sizes that are already set are kept. With neither set, a 960 by 640 surface gives a 960
        // by 640 frame size and then the same design resolution.
        if (view->getFrameSize().width <= 0.f)
            view->setFrameSize(
                static_cast<float>(surface->getWidth()), static_cast<float>(surface->getHeight()));
        if (view->getDesignResolutionSize().width <= 0.f) {
            Size frame = view->getFrameSize();
            view->setDesignResolutionSize(frame.width, frame.height, ResolutionPolicy::ShowAll);
        }
        director->setOpenGLView(view);
    }
    director->setFixedTimeStep(true);

    auto* engine = new LuaEngine();
    // The manager owns the engine from here on; the returned pointer is valid until finishEngine
    // removes it.
    ScriptEngineManager::instance().setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (s_moduleOpener)
        s_moduleOpener(L);
    // Drops whatever the opener left, so the script starts from an empty stack.
    lua_settop(L, 0);

    director->runWithScene(Scene::create());
    // This frame is not charged to the script, since the TestRun that counts frames is created
    // later.
    director->mainLoop();

    luaL_loadstring(L, kTestLibrary);
    // Leaves the library table on the stack. The scene is pushed above it, so -2 is the table;
    // lua_setglobal then pops the table and the stack is empty again.
    lua_call(L, 0, 1);
    engine->getLuaStack()->pushObject(director->getRunningScene(), "Scene");
    lua_setfield(L, -2, "scene");
    lua_setglobal(L, "test");
    return engine;
}

void finishEngine()
{
    // Scripts' state first, while the scene they hold still exists; then the scene.
    ScriptEngineManager::instance().removeScriptEngine();
    Director::getInstance()->reset();
    // Lets go of objects still waiting in the pool, so they do not carry over into the next
    // script.
    PoolManager::instance().currentPool().clear();
}

void report(ScriptTestSummary& summary, const std::string& name, const Outcome& outcome)
{
    if (outcome.passed) {
        ++summary.passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++summary.failed;
        std::printf("FAIL %s: %s\n", name.c_str(), outcome.reason.c_str());
    }
    // Flushing after each outcome keeps the lines already reported if a later test crashes the
    // process.
    std::fflush(stdout);
}

// Loads and runs one script in its own engine. Both ways out call finishEngine, and outcomes hold
// copies of their Lua strings, so nothing reported depends on the deleted engine.
void runScript(const std::filesystem::path& file, ScriptTestSummary& summary)
{
    const std::string name = file.filename().string();
    LuaEngine* engine = prepareEngine();
    lua_State* L = engine->getLuaStack()->getLuaState();
    // The leading @ tells Lua that the rest is a file name, which error messages and tracebacks
    // then show with line numbers.
    std::string chunkName = "@" + file.string();

    std::FILE* input = std::fopen(file.c_str(), "rb");
    std::string source;
    if (input) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, input)) > 0)
            source.append(buffer, n);
        std::fclose(input);
    }
    // The order matters: without a file nothing is loaded, and only a failed load leaves a message
    // on the Lua stack to report.
    if (!input || luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0) {
        Outcome failed { false, input ? lua_tostring(L, -1) : "cannot read the file" };
        report(summary, name, failed);
        finishEngine();
        return;
    }

    // The loaded chunk is still on top of L, where runCoroutine expects its function.
    TestRun run(engine);
    Outcome body = run.runCoroutine();

    // Cases registered by the body, in order.
    lua_getglobal(L, "test");
    lua_getfield(L, -1, "cases");
    // Counted once, after the body has ended: a case registered while another case runs is not
    // picked up.
    int cases = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_settop(L, 0);
    // A body without cases is itself the test. If the body fails, that failure is reported alone
    // and the cases it had registered do not run.
    if (cases == 0 || !body.passed) {
        report(summary, name, body);
    } else {
        for (int i = 1; i <= cases; ++i) {
            lua_getglobal(L, "test");
            lua_getfield(L, -1, "cases");
            lua_rawgeti(L, -1, i);
            lua_getfield(L, -1, "name");
            std::string caseName = name + ":" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_getfield(L, -2, "fn");
            // The stack holds test, cases, the entry, its name and fn in slots 1 to 5. Moving fn
            // into slot 1 and cutting the stack to one value leaves just the function to run.
            lua_replace(L, 1);
            lua_settop(L, 1);
            Outcome outcome
                = lua_isfunction(L, 1) ? run.runCoroutine() : Outcome { false, "case without a function" };
            lua_settop(L, 0);
            report(summary, caseName, outcome);
        }
    }
    finishEngine();
}

} // namespace

// Looks at the folder itself, not its subfolders. The filter is a plain substring of the file
// name, and an empty one accepts every .lua file.
ScriptTestSummary ScriptTestDriver::runFolder(const std::string& dir, const std::string& filter)
{
    ScriptTestSummary summary;
    std::error_code error;
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const auto& path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".lua"
            && (filter.empty() || path.filename().string().find(filter) != std::string::npos))
            scripts.push_back(path);
    }
    // An unreadable folder counts as one failure, so the caller does not mistake it for a run
    // without failures.
    if (error) {
        std::printf("FAIL %s: cannot read the folder (%s)\n", dir.c_str(), error.message().c_str());
        summary.failed = 1;
    }
    // Directory iteration has no specified order; sorting makes the run order repeatable.
    std::sort(scripts.begin(), scripts.end());
    for (const auto& script : scripts)
        runScript(script, summary);
    std::printf("%d passed, %d failed\n", summary.passed, summary.failed);
    std::fflush(stdout);
    return summary;
}

// Takes effect with the next script, as prepareEngine calls the opener for each new engine. Null
// installs none.
void ScriptTestDriver::setModuleOpener(ModuleOpener opener)
{
    s_moduleOpener = opener;
}

} // namespace engine

// Entry point with C linkage. Null arguments are passed on as empty strings. The result is the
// number of failures, so 0 also covers a run in which no script matched.
extern "C" int courtside_run_script_tests(const char* dir, const char* filter)
{
    engine::ScriptTestSummary summary
        = engine::ScriptTestDriver::runFolder(dir ? dir : "", filter ? filter : "");
    return summary.failed;
}
