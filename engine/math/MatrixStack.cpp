/*
 * Keeps the two shared stacks as function-local statics, built on first use, and guards pop so
 * that current() has a top matrix to return.
 */
#include "engine/math/MatrixStack.h"

namespace engine {

MatrixStack& MatrixStack::modelView()
{
    static MatrixStack s_modelView;
    return s_modelView;
}

MatrixStack& MatrixStack::projection()
{
    static MatrixStack s_projection;
    return s_projection;
}

Mat4 MatrixStack::currentMVP()
{
    return projection().current() * modelView().current();
}

void MatrixStack::resetAll()
{
    modelView().reset();
    projection().reset();
}

void MatrixStack::pop()
{
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

} // namespace engine
