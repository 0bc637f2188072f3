#include "engine/renderer/sdl/SdlSurface.h"

#include "engine/base/Log.h"
#include "engine/renderer/QuadBatch.h"

#include <SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace engine {

namespace {

int pinDriver(dl_phdr_info* info, size_t, void*)
{
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    if (name.ends_with("_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// SDL's EGL display loads Mesa's driver and unloads it when video quits, orphaning what
// the driver keeps for the process (its once-only tables). Marked never to be unloaded,
// the driver keeps owning them.
void keepDriversLoaded()
{
    dl_iterate_phdr(&pinDriver, nullptr);
}

} // namespace

SdlSurface* SdlSurface::create(int width, int height, const char* title)
{
    // Ask for the same API the phone has, so nothing desktop-only slips into the renderer.
    // Through EGL on X11 too: a GLX context cannot be made current on a thread that has
    // held an EGL one (headless surfaces in the same process), the X server refuses it.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Hints are read when video starts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SDL: cannot start video: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        log("SDL: cannot create a %d x %d window: %s", width, height, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log("SDL: cannot create an OpenGL ES 2 context: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The frame loop paces itself; vsync would double-wait on some drivers.
    SDL_GL_SetSwapInterval(0);
    keepDriversLoaded();
    return new SdlSurface(window, context);
}

SdlSurface::~SdlSurface()
{
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With nothing else of SDL in use, shut it down fully so its helpers (D-Bus) go too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

int SdlSurface::getWidth() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return w;
}

int SdlSurface::getHeight() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return h;
}

bool SdlSurface::makeCurrent()
{
    if (SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0) {
        log("SDL: cannot make the context current: %s", SDL_GetError());
        return false;
    }
    return true;
}

void SdlSurface::swapBuffers()
{
    QuadBatch::flush();
    SDL_GL_SwapWindow(m_window);
}

} // namespace engine
