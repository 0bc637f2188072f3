/*
 * Puts GL into the state the renderer starts from and registers that function with the director,
 * together with a purge of the font, sprite frame and texture caches.
 */
#include "engine/renderer/RendererHooks.h"

#include "engine/director/Director.h"
#include "engine/label/LabelBMFont.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>

namespace engine {

void setRendererGLDefaults()
{
    QuadBatch::flush();
    // Comes before blendFunc, so that a blend function remembered from earlier cannot be mistaken
    // for the current one.
    gl::invalidateStateCache();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void installRendererHooks()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    Director::setGLDefaultValuesHook(setRendererGLDefaults);
    Director::addPurgeCachedDataHook([] {
        LabelBMFont::purgeCachedData();
        // Frames go before textures, so a texture that only dropped frames were using can go in
        // the same purge.
        SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
        TextureCache::getInstance().removeUnusedTextures();
    });
}

} // namespace engine
