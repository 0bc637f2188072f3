#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/platform/Application.h"

#include <string>
#include <vector>

namespace engine {
class LuaEngine;
}

// The one object through which the engine hands control to the system: fits the screen,
// resets stale downloaded resources, orders the search paths, starts the script engine
// with every native module and runs "main.lua", and restarts the script state on the
// notification "gameRestart". The Ref base is the notification observer and scheduler
// target. Created once by the native-initialisation entry and kept for the process.
// Main (GL) thread only.
class ApplicationHost : public engine::Application, public engine::Ref {
public:
    static constexpr const char* kResVersion = "m1.0.01";
    static constexpr const char* kResVersionKey = "ORI_RES_VER_STOREKEY";
    static constexpr const char* kResFolder = "gameRes/";
    static constexpr float kDesignWidth = 640.f;
    static constexpr float kTallDesignHeight = 1136.f;
    static constexpr float kShortDesignHeight = 960.f;
    static constexpr const char* kBorderImage = "ios_background_default_di.jpg";
    static constexpr const char* kEntryScript = "main.lua";
    static constexpr const char* kRestartNotification = "gameRestart";
    static constexpr const char* kBackgroundFunction = "KV_GO_TO_BACKGROUND";
    static constexpr const char* kForegroundFunction = "KV_BACK_FROM_BACKGROUND";

    ApplicationHost();
    // Ends the audio engine (every sound resource is released).
    ~ApplicationHost() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // Stops the download client's worker and releases the animation and sheet records
    // that no node uses any more (after shutdown, all of them).
    void applicationWillTerminate() override;

    // Empties the writable resource folder unless it was last reset for kResVersion.
    void checkResVersion();
    // Replaces the script engine with a fresh one, registers the native modules into
    // its Lua state and runs "main.lua".
    void initScripEngine();
    // "gameRestart" observer: drops every running action and defers the teardown to
    // tick, so that the Lua state is never closed inside the script call that posted.
    void gameRestart(engine::Ref* object);
    // The deferred restart step, run once by the scheduler.
    void tick(float delta);
    void handleRemoteNotification(const char* payload, const char* message);

    // The installed script engine, null before initScripEngine. Not owned: the script
    // engine manager owns it.
    engine::LuaEngine* getScriptEngine() const { return m_scriptEngine; }

    // The design size for a screen: width 640, height from the aspect ratio.
    static engine::Size designSizeForScreen(const engine::Size& screen);
    // The 28 search paths below resFolder (the writable path + "gameRes/").
    static std::vector<std::string> searchPathsFor(const std::string& resFolder);

private:
    // True while m_scriptEngine is still the manager's current engine.
    bool hasScriptEngine() const;

    engine::LuaEngine* m_scriptEngine = nullptr;
};

// Stops the download worker and releases the animation records kept for the whole run.
// Run at shutdown, with or without a host (script test runs have none); safe to run twice.
void releaseSystemForShutdown();
