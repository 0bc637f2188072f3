#pragma once

#include "engine/renderer/GLSurface.h"

namespace engine {

// Headless surface: an EGL pbuffer on Mesa's surfaceless platform. Every EglSurface of the
// process shares one display and one OpenGL ES 2 context, so textures, buffers and shader
// programs outlive the surface they were made with (tests make surfaces of many sizes).
// The last surface destroyed is kept and handed to the next one made at its size, its
// pixels undefined as a new surface's are. Presenting waits until the frame from two
// presents ago is drawn.
class EglSurface : public GLSurface {
public:
    // Null when EGL or the context cannot be set up; the reason is logged. The new surface
    // is current on return.
    static EglSurface* create(int width, int height);
    ~EglSurface() override;

    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    bool makeCurrent() override;
    void swapBuffers() override;
    bool isHeadless() const override { return true; }

private:
    EglSurface(void* surface, int width, int height);

    void* m_surface; // EGLSurface
    int m_width;
    int m_height;
};

} // namespace engine
