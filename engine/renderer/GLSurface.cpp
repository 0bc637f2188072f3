/*
 * Picks the surface backend: EGL when headless, where the title is not used, and an SDL window
 * otherwise.
 */
#include "engine/renderer/GLSurface.h"

#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/sdl/SdlSurface.h"

namespace engine {

GLSurface* GLSurface::create(bool headless, int width, int height, const char* title)
{
    if (headless)
        return EglSurface::create(width, height);
    return SdlSurface::create(width, height, title);
}

} // namespace engine
