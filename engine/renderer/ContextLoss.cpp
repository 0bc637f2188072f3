/*
 * Rebuilds the engine's GL objects and state in dependency order after the context was replaced.
 */
#include "engine/renderer/ContextLoss.h"

#include "engine/director/Director.h"
#include "engine/draw/DrawPrimitives.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

void reloadAfterContextLoss()
{
    QuadBatch::discard(); // drawn for the context that is gone
    // A new context may hand out the same numbers again, and a stale cached match would skip a
    // bind that is needed.
    gl::invalidateStateCache();
    ShaderCache::getInstance().reloadDefaultShaders();
    draw::resetPrimitiveState();
    TextureCache::getInstance().reloadAllTextures();
    NotificationCenter::getInstance()->postNotification("event_come_to_foreground", nullptr);
    Director::getInstance()->setGLDefaultValues();
}

} // namespace engine
