#pragma once

#include "engine/renderer/GLSurface.h"

struct SDL_Window;

namespace engine {

// A desktop window with an OpenGL ES 2 context, for the runner. Event handling stays with
// the runner; this class only owns the window and its context.
class SdlSurface : public GLSurface {
public:
    // Null when SDL video or the ES 2 context is unavailable; the reason is logged.
    static SdlSurface* create(int width, int height, const char* title);
    ~SdlSurface() override;

    int getWidth() const override; // drawable pixels
    int getHeight() const override;
    bool makeCurrent() override;
    void swapBuffers() override;
    bool isHeadless() const override { return false; }

    SDL_Window* getWindow() const { return m_window; }

private:
    SdlSurface(SDL_Window* window, void* context)
        : m_window(window)
        , m_context(context)
    {
    }

    SDL_Window* m_window;
    void* m_context; // SDL_GLContext
};

} // namespace engine
