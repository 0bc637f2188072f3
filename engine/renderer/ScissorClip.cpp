/*
 * Narrows drawing to a rectangle between begin() and end(), which save and restore an enclosing
 * scissor. Both flush pending quads before touching the scissor, so each quad is drawn under its
 * own clip.
 */
#include "engine/renderer/ScissorClip.h"

#include "engine/renderer/GLView.h"
#include "engine/renderer/QuadBatch.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace engine {

// Rectangles that merely share an edge count as not meeting. For x 0 to 100, y 0 to 100 against x
// 60 to 160, y 20 to 50, the result starts at (60, 20) and measures 40 by 30.
Rect ScissorClip::intersection(const Rect& a, const Rect& b)
{
    float left = std::max(a.getMinX(), b.getMinX());
    float bottom = std::max(a.getMinY(), b.getMinY());
    float right = std::min(a.getMaxX(), b.getMaxX());
    float top = std::min(a.getMaxY(), b.getMaxY());
    if (right <= left || top <= bottom)
        return Rect(left, bottom, 0.f, 0.f);
    return Rect(left, bottom, right - left, top - bottom);
}

void ScissorClip::begin(const Rect& worldRect)
{
    // The quads so far draw under the clip that was set when they came.
    QuadBatch::flush();
    GLView* view = GLView::getInstance();
    m_active = true;
    m_restoreParent = view->isScissorEnabled();
    Rect clip = worldRect;
    if (m_restoreParent) {
        m_parentRect = view->getScissorRect();
        clip = intersection(worldRect, m_parentRect);
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
    view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
}

void ScissorClip::end()
{
    // An end() without a begin() must not switch off a scissor that someone else set.
    if (!m_active)
        return;
    m_active = false;
    QuadBatch::flush();
    if (m_restoreParent)
        GLView::getInstance()->setScissorInPoints(
            m_parentRect.origin.x, m_parentRect.origin.y, m_parentRect.size.width, m_parentRect.size.height);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace engine
