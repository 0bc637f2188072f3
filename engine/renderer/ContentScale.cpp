/*
 * Returns the director's content scale, or 1 when it is not positive.
 */
#include "engine/renderer/Texture2D.h"

#include "engine/director/Director.h"

namespace engine {

float contentScaleFactor()
{
    float s = Director::getInstance()->getContentScaleFactor();
    return s > 0.f ? s : 1.f;
}

} // namespace engine
