#pragma once

namespace engine {

// A drawing surface with a current OpenGL ES 2 context: an EGL pbuffer when headless,
// an SDL2 window otherwise. The backends live in renderer/egl/ and renderer/sdl/.
// Main thread only.
class GLSurface {
public:
    virtual ~GLSurface() = default;
    virtual int getWidth() const = 0; // pixels
    virtual int getHeight() const = 0; // pixels
    virtual bool makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    virtual bool isHeadless() const = 0;

    // Picks the backend: headless EGL (surfaceless Mesa) or an SDL2 window. Null when no
    // context can be made; the reason is logged.
    static GLSurface* create(bool headless, int width, int height, const char* title);
};

} // namespace engine
