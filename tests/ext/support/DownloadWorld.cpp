/*
 * Drives the download client from Lua and turns what it reports into lines a test can compare.
 * Construction sets up the writable folder, director and script engine and loads a recorder;
 * requests go in as generated Lua, and running director frames lets their events reach the
 * recorder's table. The pump methods run frames and read that table after each one until a
 * condition holds, and the static helpers sort the progress lines from the rest.
 */
#include "ext/support/DownloadWorld.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "ext/ExtDownloadClient.h"
#include "ext/Helper.h"
#include "newLuaLib/newLuaLib.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {
// Local transfers of small files take milliseconds; the bound only ends a hung test.
constexpr auto kPumpBound = std::chrono::seconds(20);

// Taking the count from select('#') keeps nil arguments in the line, so record('a', nil, 3) adds
// "a nil 3".
const char* kRecorder = R"(
events = {}
function record(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
    events[#events + 1] = table.concat(parts, ' ')
end
)";
} // namespace

// The folder member is already built when the body runs, so its path can be created and handed to
// FileUtils before the stores and the engine are set up.
DownloadWorld::DownloadWorld()
{
    engine::setLogToStderr(false);
    std::filesystem::create_directories(writablePath());
    engine::FileUtils::getInstance()->setWritablePath(writablePath());
    engine::UserDefault::purge();
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setFixedTimeStep(true);
    auto* luaEngine = new engine::LuaEngine();
    engine::ScriptEngineManager::instance().setScriptEngine(luaEngine);
    luaopen_newLuaLib(state());
    lua(kRecorder);
}

// The client goes first, while the script engine its handler belongs to is still installed.
DownloadWorld::~DownloadWorld()
{
    ExtDownloadClient::destroyInstance();
    engine::ScriptEngineManager::instance().removeScriptEngine();
    engine::Director::getInstance()->reset();
    engine::UserDefault::purge();
    engine::setLogToStderr(true);
}

// The client is left alone on purpose. The recorder is loaded afresh, so events() starts empty,
// and the handler is not registered again here; a test that wants events from the new state must
// call registerHandler().
void DownloadWorld::restartScripts()
{
    engine::ScriptEngineManager::instance().removeScriptEngine();
    auto* luaEngine = new engine::LuaEngine();
    engine::ScriptEngineManager::instance().setScriptEngine(luaEngine);
    luaopen_newLuaLib(state());
    lua(kRecorder);
}

// Looked up on each call instead of being kept, since restartScripts() replaces the state. Null
// when no engine is current.
lua_State* DownloadWorld::state() const
{
    engine::LuaEngine* luaEngine = engine::LuaEngine::current();
    return luaEngine ? luaEngine->getLuaStack()->getLuaState() : nullptr;
}

bool DownloadWorld::lua(const std::string& code)
{
    lua_State* L = state();
    // Covers syntax and runtime errors alike; either way the message is on top of the stack.
    if (luaL_dostring(L, code.c_str()) != 0) {
        ADD_FAILURE() << "Lua: " << lua_tostring(L, -1);
        lua_settop(L, 0);
        return false;
    }
    // Drops whatever the chunk returned. This empties the whole stack, so callers must not keep
    // values on it across the call.
    lua_settop(L, 0);
    return true;
}

// Both strings are pasted between single quotes, so they must not contain a quote, a backslash or
// a line break. True means only that the script ran, not that the transfer succeeded.
bool DownloadWorld::download(const std::string& url, const std::string& savePath, bool needLength)
{
    std::ostringstream code;
    code << "local request = DownloadRequest()\n"
         << "request:setUrl('" << url << "')\n"
         << "request:setSavePath('" << savePath << "')\n"
         << "request:setNeedRequestLength(" << (needLength ? "true" : "false") << ")\n"
         << "ExtDownloadClient:getInstance():downloadRes(request)\n";
    return lua(code.str());
}

std::vector<std::string> DownloadWorld::events() const
{
    std::vector<std::string> lines;
    lua_State* L = state();
    lua_getglobal(L, "events");
    // Lua arrays start at 1, and the first entry that is not a string ends the list. If the global
    // is not a table the loop is skipped and the result is empty.
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        lines.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    // Removes the table itself, leaving the stack as it was found.
    lua_pop(L, 1);
    return lines;
}

void DownloadWorld::frames(int count)
{
    for (int i = 0; i < count; ++i)
        engine::Director::getInstance()->mainLoop();
}

// At least one frame runs before the condition is first tested, and the condition sees the whole
// event list each time, not just the new lines.
bool DownloadWorld::pumpUntil(const std::function<bool(const std::vector<std::string>&)>& done)
{
    auto deadline = std::chrono::steady_clock::now() + kPumpBound;
    while (std::chrono::steady_clock::now() < deadline) {
        engine::Director::getInstance()->mainLoop();
        if (done(events()))
            return true;
        // With messages waiting, the next frame follows at once; otherwise a short sleep gives the
        // transfer threads time without a busy loop.
        if (Helper::pendingMessages() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Counts over all events since the state was created, so after one finished request a test waiting
// for a second must pass 2.
bool DownloadWorld::pumpUntilFinished(size_t requests)
{
    return pumpUntil([requests](const std::vector<std::string>& lines) {
        size_t finished = 0;
        // rfind with position 0 is a prefix test: any line starting with "error " counts, while
        // success must match the full line.
        for (const auto& line : lines)
            if (line == "success success" || line.rfind("error ", 0) == 0)
                ++finished;
        return finished >= requests;
    });
}

std::vector<std::string> DownloadWorld::withoutDownloadProgress(const std::vector<std::string>& events)
{
    std::vector<std::string> kept;
    for (const auto& line : events)
        if (line.rfind("downloadProgress ", 0) != 0)
            kept.push_back(line);
    return kept;
}

std::vector<DownloadWorld::Progress> DownloadWorld::downloadProgress(const std::vector<std::string>& events)
{
    std::vector<Progress> progress;
    for (const auto& line : events) {
        if (line.rfind("downloadProgress ", 0) != 0)
            continue;
        // 17 is the length of "downloadProgress " with its space, so "downloadProgress 50 200 100"
        // leaves "50 200 100" and gives percent 50, total 200, downloaded 100.
        std::istringstream in(line.substr(17));
        Progress p {};
        in >> p.percent >> p.total >> p.downloaded;
        progress.push_back(p);
    }
    return progress;
}

} // namespace testsupport
