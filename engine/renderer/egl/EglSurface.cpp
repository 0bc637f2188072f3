#include "engine/renderer/egl/EglSurface.h"

#include "engine/base/Log.h"
#include "engine/renderer/QuadBatch.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

struct EglShared {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    bool tried = false;
    // EGL_KHR_fence_sync, when the display has it.
    PFNEGLCREATESYNCKHRPROC createSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync = nullptr;
    // Fences after the last presented frames, oldest first; the context's, whichever
    // surface drew them.
    std::array<EGLSyncKHR, 2> framesInFlight { EGL_NO_SYNC_KHR, EGL_NO_SYNC_KHR };
    // The last pbuffer given up, kept for the next surface of its size: a replayed context
    // loss makes a surface just like the one it drops, and each new pbuffer's colour,
    // depth and stencil buffers (several MB at a phone's size) left the freed ones'
    // memory resident: 20 MB more over the gallery's first 40 losses.
    EGLSurface spare = EGL_NO_SURFACE;
    int spareWidth = 0;
    int spareHeight = 0;
};

// Set up once and kept for the process: destroying the context would invalidate every
// GL object the caches still name.
EglShared& shared()
{
    static EglShared s_shared;
    if (s_shared.tried)
        return s_shared;
    s_shared.tried = true;

    // llvmpipe starts a rasteriser thread per processor, and each grows memory of its own
    // for the first many thousand frames (17 MB over 6,000 gallery frames with 15 threads,
    // 8 MB with 4); past four threads a phone-sized frame draws no faster. Read when the
    // display starts; a setting of the caller's own is kept.
    setenv("LP_NUM_THREADS", "4", 0);

    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        log("EGL: eglGetPlatformDisplayEXT is not available");
        return s_shared;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        log("EGL: no surfaceless display (error 0x%x)", eglGetError());
        return s_shared;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        log("EGL: eglInitialize failed (error 0x%x)", eglGetError());
        return s_shared;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("EGL: OpenGL ES API not available (error 0x%x)", eglGetError());
        return s_shared;
    }
    const EGLint configAttribs[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
        EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        log("EGL: no RGBA8 pbuffer configuration for OpenGL ES 2");
        return s_shared;
    }
    const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        log("EGL: cannot create an OpenGL ES 2 context (error 0x%x)", eglGetError());
        return s_shared;
    }
    s_shared.display = display;
    s_shared.config = config;
    s_shared.context = context;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions && std::strstr(extensions, "EGL_KHR_fence_sync")) {
        s_shared.createSync
            = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        s_shared.clientWaitSync
            = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        s_shared.destroySync
            = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    }
    return s_shared;
}

} // namespace

EglSurface* EglSurface::create(int width, int height)
{
    if (width <= 0 || height <= 0) {
        log("EGL: invalid surface size %d x %d", width, height);
        return nullptr;
    }
    EglShared& s = shared();
    if (s.context == EGL_NO_CONTEXT)
        return nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    if (s.spare != EGL_NO_SURFACE && s.spareWidth == width && s.spareHeight == height) {
        surface = s.spare;
        s.spare = EGL_NO_SURFACE;
    } else {
        const EGLint attribs[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
        surface = eglCreatePbufferSurface(s.display, s.config, attribs);
    }
    if (surface == EGL_NO_SURFACE) {
        log("EGL: cannot create a %d x %d pbuffer (error 0x%x)", width, height, eglGetError());
        return nullptr;
    }
    auto* result = new EglSurface(surface, width, height);
    if (!result->makeCurrent()) {
        delete result;
        return nullptr;
    }
    return result;
}

EglSurface::EglSurface(void* surface, int width, int height)
    : m_surface(surface)
    , m_width(width)
    , m_height(height)
{
}

EglSurface::~EglSurface()
{
    EglShared& s = shared();
    if (eglGetCurrentSurface(EGL_DRAW) == m_surface)
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
    if (s.spare != EGL_NO_SURFACE)
        eglDestroySurface(s.display, s.spare);
    s.spare = m_surface;
    s.spareWidth = m_width;
    s.spareHeight = m_height;
}

bool EglSurface::makeCurrent()
{
    EglShared& s = shared();
    if (!eglMakeCurrent(s.display, m_surface, m_surface, s.context)) {
        log("EGL: eglMakeCurrent failed (error 0x%x)", eglGetError());
        return false;
    }
    return true;
}

void EglSurface::swapBuffers()
{
    // A pbuffer has no front buffer, and Mesa's swap of one neither flushes nor waits.
    // Without a flush every frame's commands queue up for the life of the process. With a
    // flush alone the main thread runs ahead of llvmpipe's rasteriser threads by as many
    // frames as it can (more on a loaded machine), each in a scene of its own, and the
    // memory of the most ever queued stays: the gallery's heap climbed 15 MB over its
    // first 12,000 frames. Like a window's swap chain, this lets llvmpipe draw while the
    // main thread builds, but never more than two frames behind: the frame from two
    // presents ago must be done before this one is shown. (Waiting for the previous frame
    // instead cost a fifth of the gallery's frames a second.)
    QuadBatch::flush();
    EglShared& s = shared();
    EGLSyncKHR frame = s.createSync ? s.createSync(s.display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (frame == EGL_NO_SYNC_KHR)
        glFinish(); // no fences: this frame is then the only one in flight
    else
        glFlush();
    EGLSyncKHR oldest = s.framesInFlight[0];
    if (oldest != EGL_NO_SYNC_KHR) {
        s.clientWaitSync(s.display, oldest, 0, EGL_FOREVER_KHR);
        s.destroySync(s.display, oldest);
    }
    s.framesInFlight = { s.framesInFlight[1], frame };
    eglSwapBuffers(s.display, m_surface);
}

} // namespace engine
