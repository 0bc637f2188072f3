#include "host/ApplicationHost.h"

#include "ext/ExtDownloadClient.h"
#include "host/FileUtilEx.h"
#include "host/NDKHelper.h"
#include "newLuaLib/newLuaLib.h"
#include "vuRori/vuRoriNode.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/label/LabelBMFont.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

using namespace engine;

namespace {

bool isEmptyFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error) && std::filesystem::is_empty(path, error) && !error;
}

} // namespace

ApplicationHost::ApplicationHost() = default;

ApplicationHost::~ApplicationHost()
{
    AudioEngine::end();
}

bool ApplicationHost::applicationDidFinishLaunching()
{
    srand48(static_cast<long>(std::time(nullptr)));

    Director* director = Director::getInstance();
    GLView* view = GLView::getInstance();
    director->setOpenGLView(view);

    const Size design = designSizeForScreen(director->getVisibleSize());
    view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::ShowAll);

    director->setDisplayStats(false);

    checkResVersion();

    FileUtils* files = FileUtils::getInstance();
    const std::string resFolder = files->getWritablePath() + kResFolder;
    log("RES PATH IS : %s", resFolder.c_str());
    files->setSearchPaths(searchPathsFor(resFolder));

    director->setBorderImage(kBorderImage);

    NotificationCenter::getInstance()->addObserver(
        this, callfuncO_selector(ApplicationHost::gameRestart), kRestartNotification, nullptr);

    initScripEngine();
    return true;
}

void ApplicationHost::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
    if (hasScriptEngine())
        m_scriptEngine->executeGlobalFunction(kBackgroundFunction);
}

void ApplicationHost::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
    if (hasScriptEngine())
        m_scriptEngine->executeGlobalFunction(kForegroundFunction);
}

void ApplicationHost::applicationWillTerminate()
{
    releaseSystemForShutdown();
}

void releaseSystemForShutdown()
{
    ExtDownloadClient::destroyInstance();
    vuRoriNode::removeAllUnusing();
}

namespace {
// Script test runs start no application, yet their scripts may use animations and
// downloads: the shutdown releases those through the hook as well.
[[maybe_unused]] const bool s_terminateHookInstalled = [] {
    engine::Application::setTerminateHook(&releaseSystemForShutdown);
    return true;
}();
} // namespace

Size ApplicationHost::designSizeForScreen(const Size& screen)

{
    // The quotient is taken in single precision and compared in double, so a ratio such
    // as 1.5f meets the limits exactly as the game was tuned on.
    const float ratio = screen.height / screen.width;
    const double wide = ratio;
    if (wide >= 1.775)
        return Size(kDesignWidth, kTallDesignHeight);
    if (wide > 1.5)
        return Size(kDesignWidth, static_cast<float>(wide * kDesignWidth));
    return Size(kDesignWidth, kShortDesignHeight);
}

std::vector<std::string> ApplicationHost::searchPathsFor(const std::string& resFolder)
{
    // Every downloaded folder comes before its packaged twin, so a downloaded file
    // shadows the packaged one of the same name.
    static const char* const kDownloaded[]
        = { "", "lua", "image", "anim", "particle", "ccbi", "image/pve_building", "image/pve_main",
              "image/playericon", "image/font", "image/xuanren", "image/game_start" };
    static const char* const kPackaged[] = { "lua", "video", "lua/luasocket", "image", "anim", "particle",
        "ccbi", "config", "config_appstore", "config_android", "image/pve_building", "image/pve_main",
        "image/playericon", "image/font", "image/xuanren", "image/game_start" };
    std::vector<std::string> paths;
    paths.reserve(std::size(kDownloaded) + std::size(kPackaged));
    for (const char* sub : kDownloaded)
        paths.push_back(resFolder + sub);
    for (const char* sub : kPackaged)
        paths.emplace_back(sub);
    return paths;
}

void ApplicationHost::checkResVersion()
{
    UserDefault* store = UserDefault::getInstance();
    const std::string stored = store->getStringForKey(kResVersionKey);
    if (!stored.empty() && stored == kResVersion)
        return;
    if (store->isUnreadable()) {
        // A damaged store says nothing about the version; wiping the player's downloads
        // on that guess costs far more than keeping them. The version is stored so that
        // the next flush does not leave the key absent.
        log("resource version unknown (unreadable store), keeping %s", kResFolder);
        store->setStringForKey(kResVersionKey, kResVersion);
        store->flush();
        return;
    }
    // Downloaded updates of another resource version are thrown away.
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    const std::string resFolder = writable + kResFolder;
    FileUtilEx::deleteDirectory(resFolder.c_str(), 0);
    FileUtilEx::createDirectory(writable.c_str(), kResFolder);
    // Files of the old version that survived would shadow the new packaged ones for
    // good once the version is stored, so it is stored only after a clean reset; an
    // unclean one is tried again on the next start.
    if (!isEmptyFolder(resFolder)) {
        log("cannot reset %s, trying again on the next start", resFolder.c_str());
        return;
    }
    store->setStringForKey(kResVersionKey, kResVersion);
    store->flush();
}

void ApplicationHost::initScripEngine()
{
    ScriptEngineManager& manager = ScriptEngineManager::instance();
    manager.removeScriptEngine();
    m_scriptEngine = LuaEngine::defaultEngine();
    manager.setScriptEngine(m_scriptEngine);
    luaopen_newLuaLib(m_scriptEngine->getLuaStack()->getLuaState());
    const std::string entry = FileUtils::getInstance()->fullPathForFilename(kEntryScript);
    m_scriptEngine->executeScriptFile(entry.c_str());
}

void ApplicationHost::gameRestart(Ref* object)
{
    (void)object;
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActions();
    director->getScheduler()->scheduleSelector(
        schedule_selector(ApplicationHost::tick), this, 0.f, 0, 0.f, false);
}

void ApplicationHost::tick(float delta)
{
    (void)delta;
    log("release resource ----------");
    NDKHelper::reset();
    LabelBMFont::purgeCachedData();
    vuRoriNode::removeAllUnusing();
    SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
    TextureCache::getInstance().removeUnusedTextures();
    FileUtils::getInstance()->purgeCachedEntries();
    if (hasScriptEngine()) {
        LuaStack* stack = m_scriptEngine->getLuaStack();
        stack->clean();
        stack->close();
    }
    initScripEngine();
}

void ApplicationHost::handleRemoteNotification(const char* payload, const char* message)
{
    (void)payload;
    log("message is %s", message ? message : "");
}

bool ApplicationHost::hasScriptEngine() const
{
    return m_scriptEngine && ScriptEngineManager::instance().getScriptEngine() == m_scriptEngine;
}
