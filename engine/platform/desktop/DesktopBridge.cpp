#include "engine/platform/desktop/DesktopBridge.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/desktop/DesktopSurface.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/touch/TouchDispatcher.h"

#include <memory>
#include <string>

using namespace engine;

namespace {

// The one surface of the process; the GL view only borrows it.
DesktopSurface* s_surface = nullptr;
// What it was made with, to make it again.
struct SurfaceRequest {
    bool headless = true;
    int width = 0;
    int height = 0;
    std::string title;
} s_request;
bool s_collectorStep = false;

TouchDispatcher* touches()
{
    return Director::getInstance()->getTouchDispatcher();
}

} // namespace

extern "C" {

int courtside_desktop_create_surface(int headless, int width, int height, const char* title)
{
    if (s_surface) {
        log("desktop: a surface exists already");
        return 0;
    }
    std::unique_ptr<GLSurface> backend(GLSurface::create(headless != 0, width, height, title));
    if (!backend)
        return 0;
    s_surface = new DesktopSurface(std::move(backend));
    s_request = { headless != 0, width, height, title ? title : "" };
    // Headless surfaces share the process's one EGL context, so a replayed loss keeps every
    // GL name alive; a window's context goes with its window.
    gl::setContextLossKeepsNames(headless != 0);
    GLView::getInstance()->setSurface(s_surface);
    return 1;
}

int courtside_desktop_recreate_surface(void)
{
    if (!s_surface) {
        log("desktop: no surface to recreate");
        return 0;
    }
    GLView::getInstance()->setSurface(nullptr);
    delete s_surface;
    s_surface = nullptr;
    std::unique_ptr<GLSurface> backend(
        GLSurface::create(s_request.headless, s_request.width, s_request.height, s_request.title.c_str()));
    if (!backend)
        return 0;
    s_surface = new DesktopSurface(std::move(backend));
    GLView::getInstance()->setSurface(s_surface);
    return 1;
}

int courtside_desktop_surface_size(int* width, int* height)
{
    if (!s_surface)
        return 0;
    if (width)
        *width = s_surface->getWidth();
    if (height)
        *height = s_surface->getHeight();
    return 1;
}

int courtside_desktop_set_resource_root(const char* dir)
{
    if (!dir || !FileUtils::getInstance()->isDirectoryExist(dir)) {
        log("desktop: resource folder %s does not exist", dir ? dir : "(null)");
        return 0;
    }
    FileUtils::getInstance()->setResourceRoot(dir);
    return 1;
}

int courtside_desktop_set_writable_path(const char* dir)
{
    if (!dir || !*dir)
        return 0;
    FileUtils* files = FileUtils::getInstance();
    files->setWritablePath(dir);
    if (!files->isDirectoryExist(files->getWritablePath())) {
        log("desktop: cannot create the writable folder %s", dir);
        return 0;
    }
    return 1;
}

void courtside_desktop_set_fixed_step(double seconds)
{
    Director* director = Director::getInstance();
    if (seconds > 0.0)
        director->setAnimationInterval(seconds);
    director->setFixedTimeStep(seconds > 0.0);
}

void courtside_desktop_frame(void)
{
    Director::getInstance()->mainLoop();
    if (s_collectorStep)
        if (LuaEngine* lua = LuaEngine::current())
            lua->getLuaStack()->stepCollector();
}

void courtside_desktop_set_collector_step(int on)
{
    s_collectorStep = on != 0;
}

void courtside_desktop_touch_begin(int id, float x, float y)
{
    touches()->handleTouchesBegin(1, &id, &x, &y);
}

void courtside_desktop_touch_move(int id, float x, float y)
{
    touches()->handleTouchesMove(1, &id, &x, &y);
}

void courtside_desktop_touch_end(int id, float x, float y)
{
    touches()->handleTouchesEnd(1, &id, &x, &y);
}

void courtside_desktop_touch_cancel(int id, float x, float y)
{
    touches()->handleTouchesCancel(1, &id, &x, &y);
}

void courtside_desktop_enter_background(void)
{
    if (Application* app = Application::getInstance())
        app->applicationDidEnterBackground();
    else
        log("desktop: no application to send to the background");
}

void courtside_desktop_enter_foreground(void)
{
    if (Application* app = Application::getInstance())
        app->applicationWillEnterForeground();
    else
        log("desktop: no application to bring to the foreground");
}

void courtside_desktop_post_notification(const char* name)
{
    if (name)
        NotificationCenter::getInstance()->postNotification(name, nullptr);
}

int courtside_desktop_screenshot(const char* path)
{
    if (!s_surface) {
        log("screenshot: no surface, %s not written", path ? path : "(null)");
        return 0;
    }
    return path && s_surface->writeLastFrame(path) ? 1 : 0;
}

int courtside_desktop_has_ended(void)
{
    return Director::getInstance()->isEnded() ? 1 : 0;
}

void courtside_desktop_shutdown(void)
{
    Director* director = Director::getInstance();
    // GL objects are deleted while their context is still current.
    if (s_surface)
        s_surface->makeCurrent();
    // Scenes leave first, while their script handlers can still run; then the script
    // state closes, collecting what scripts own; then scheduled callbacks, actions and
    // touch handlers, which hold nodes that hold textures; then the caches; then the view
    // and its surface.
    if (!director->isEnded())
        director->end();
    ScriptEngineManager::instance().removeScriptEngine();
    director->reset();
    // The application's own workers and caches go before the engine's caches, which
    // the application's records pin (sheets pin their first frame).
    if (Application* app = Application::getInstance())
        app->applicationWillTerminate();
    if (Application::TerminateHook terminate = Application::terminateHook())
        terminate();
    HttpClient::destroyInstance();
    director->purgeCachedData();

    PoolManager::instance().currentPool().clear();
    GLView::destroyInstance();
    delete s_surface;
    s_surface = nullptr;
}

} // extern "C"
