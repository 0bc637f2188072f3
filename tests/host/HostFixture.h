#pragma once

#include "host/ApplicationHost.h"
#include "host/NDKHelper.h"
#include "support/TempFolder.h"
#include "vuRori/vuRoriNode.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLView.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <filesystem>
#include <string>

namespace hosttest {

// A game folder and a writable folder in a fresh temporary folder, with the engine's
// singletons pointed at them, and the host made and torn down around each use. No GL
// surface: nothing here draws, and the director draws only a running scene.
class HostWorld {
public:
    HostWorld()
        : m_savedResourceRoot(engine::FileUtils::getInstance()->getResourceRoot())
        , m_savedWritablePath(engine::FileUtils::getInstance()->getWritablePath())
    {
        std::filesystem::create_directories(gameDir());
        std::filesystem::create_directories(writableDir());
        engine::FileUtils::getInstance()->setResourceRoot(gameDir().string());
        engine::FileUtils::getInstance()->setWritablePath(writableDir().string());
        engine::UserDefault::purge();
        engine::Director::getInstance()->setFixedTimeStep(true);
    }
    ~HostWorld()
    {
        delete m_host;
        NDKHelper::reset();
        NDKHelper::clearSentMessages();
        engine::ScriptEngineManager::instance().removeScriptEngine();
        engine::Director::getInstance()->reset();
        // As at the host's shutdown: with the nodes gone, the animation and sheet records
        // go too, so that no test leaves them cached (and leaked at exit) for the next.
        vuRoriNode::removeAllUnusing();
        engine::GLView::destroyInstance();

        engine::NotificationCenter::purge();
        engine::UserDefault::purge();
        // Later tests in the same executable find the file utilities as they were.
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::FileUtils::getInstance()->setResourceRoot(m_savedResourceRoot);
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritablePath);
    }
    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;

    std::filesystem::path gameDir() const { return m_temp.path() / "game"; }
    std::filesystem::path writableDir() const { return m_temp.path() / "writable"; }
    // The writable resource folder, as the host logs it.
    std::string resFolder() const { return writableDir().string() + "/gameRes/"; }

    void writeGameFile(const std::string& relative, const std::string& content) const
    {
        m_temp.write("game/" + relative, content);
    }
    void writeDownloadedFile(const std::string& relative, const std::string& content) const
    {
        m_temp.write("writable/gameRes/" + relative, content);
    }
    // Marks the writable folder as reset for the current version, so launching keeps it.
    void markResourcesCurrent() const
    {
        engine::UserDefault::getInstance()->setStringForKey(
            ApplicationHost::kResVersionKey, ApplicationHost::kResVersion);
        engine::UserDefault::getInstance()->flush();
    }

    // Sets the screen the way the native-initialisation entry does, then launches.
    ApplicationHost* launch(float width = 640.f, float height = 960.f)
    {
        engine::GLView::getInstance()->setFrameSize(width, height);
        m_host = new ApplicationHost();
        m_launched = m_host->run() == 0;
        return m_host;
    }
    bool launched() const { return m_launched; }
    // Takes over the host that the native-initialisation entry created, to delete it.
    ApplicationHost* adoptHost()
    {
        m_host = dynamic_cast<ApplicationHost*>(engine::Application::getInstance());
        return m_host;
    }
    ApplicationHost* host() const { return m_host; }

    lua_State* lua() const
    {
        engine::LuaEngine* luaEngine = m_host ? m_host->getScriptEngine() : nullptr;
        return luaEngine ? luaEngine->getLuaStack()->getLuaState() : nullptr;
    }
    // Runs code in the current script state; false when it failed (logged).
    bool runLua(const std::string& code) const
    {
        engine::LuaEngine* luaEngine = m_host ? m_host->getScriptEngine() : nullptr;
        return luaEngine && luaEngine->executeString(code.c_str()) == 0;
    }
    // The global as a string: "nil" when absent, tostring() otherwise.
    std::string global(const char* name) const
    {
        lua_State* L = lua();
        if (!L)
            return "<no state>";
        lua_getglobal(L, name);
        std::string value
            = lua_isnil(L, -1) ? "nil" : (lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
        lua_pop(L, 1);
        return value;
    }

    void frames(int count) const
    {
        for (int i = 0; i < count; ++i)
            engine::Director::getInstance()->mainLoop();
    }

private:
    std::string m_savedResourceRoot;
    std::string m_savedWritablePath;
    testsupport::TempFolder m_temp;
    ApplicationHost* m_host = nullptr;
    bool m_launched = false;
};

} // namespace hosttest
