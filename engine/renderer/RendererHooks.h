#pragma once

namespace engine {

// Installs, once per process, what the director calls "GL defaults" (blending on with
// premultiplied alpha, no depth test, the state cache invalidated) and the cache purges
// (unused sprite frames, unused textures, bitmap-font configurations). The GL view does
// this when it is first created.
void installRendererHooks();

// The GL defaults themselves; also right after a context loss.
void setRendererGLDefaults();

} // namespace engine
