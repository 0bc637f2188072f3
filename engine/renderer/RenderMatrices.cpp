/*
 * Sets up the projection and model-view stacks for a world size and reads back their product.
 */
#include "engine/renderer/RenderMatrices.h"

#include "engine/math/MatrixStack.h"

#include <cstring>

namespace engine {

void loadOrthographicProjection(const Size& worldSize)
{
    // A width or height of zero or less becomes 1, because the orthographic matrix divides by both
    // extents.
    float w = worldSize.width > 0.f ? worldSize.width : 1.f;
    float h = worldSize.height > 0.f ? worldSize.height : 1.f;
    MatrixStack::projection().load(Mat4::ortho(0.f, w, 0.f, h, -1024.f, 1024.f));
    MatrixStack::modelView().loadIdentity();
}

void currentModelViewProjection(float out[16])
{
    Mat4 mvp = MatrixStack::currentMVP();
    std::memcpy(out, mvp.m, sizeof mvp.m);
}

} // namespace engine
