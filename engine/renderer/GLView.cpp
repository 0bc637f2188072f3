#include "engine/renderer/GLView.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/LetterboxBorders.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/RenderMatrices.h"
#include "engine/renderer/RendererHooks.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
GLView* s_instance = nullptr;
}

GLView* GLView::getInstance()
{
    if (!s_instance) {
        installRendererHooks();
        s_instance = new GLView();
    }
    return s_instance;
}

void GLView::destroyInstance()
{
    if (s_instance) {
        GLView* view = s_instance;
        s_instance = nullptr;
        // The director does not own its view; it must not keep drawing through a dead one.
        Director* director = Director::getInstance();
        if (director->getOpenGLView() == view)
            director->setOpenGLView(nullptr);
        view->release();
    }
}

void GLView::setSurface(GLSurface* surface)
{
    m_surface = surface;
    if (surface && m_frameSize == Size())
        setFrameSize(static_cast<float>(surface->getWidth()), static_cast<float>(surface->getHeight()));
}

void GLView::setFrameSize(float width, float height)
{
    m_frameSize = Size(width, height);
    if (m_policy == ResolutionPolicy::Unknown) {
        // No design area yet: one point per pixel over the whole frame.
        m_scaleX = m_scaleY = 1.f;
        m_viewPortRect = Rect(0.f, 0.f, width, height);
    } else {
        updateDesignResolution();
    }
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width <= 0.f || height <= 0.f || policy == ResolutionPolicy::Unknown) {
        m_designSize = Size();
        m_policy = ResolutionPolicy::Unknown;
        setFrameSize(m_frameSize.width, m_frameSize.height);
        return;
    }
    m_designSize = Size(width, height);
    m_policy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution()
{
    if (m_frameSize.width <= 0.f || m_frameSize.height <= 0.f || m_designSize.width <= 0.f
        || m_designSize.height <= 0.f)
        return;
    m_scaleX = m_frameSize.width / m_designSize.width;
    m_scaleY = m_frameSize.height / m_designSize.height;
    switch (m_policy) {
    case ResolutionPolicy::NoBorder:
        m_scaleX = m_scaleY = std::max(m_scaleX, m_scaleY);
        break;
    case ResolutionPolicy::ShowAll:
        m_scaleX = m_scaleY = std::min(m_scaleX, m_scaleY);
        break;
    case ResolutionPolicy::FixedHeight:
        // The height is kept; the design width grows or shrinks to fill the frame.
        m_scaleX = m_scaleY;
        m_designSize.width = std::ceil(m_frameSize.width / m_scaleX);
        break;
    case ResolutionPolicy::FixedWidth:
        m_scaleY = m_scaleX;
        m_designSize.height = std::ceil(m_frameSize.height / m_scaleY);
        break;
    case ResolutionPolicy::ExactFit:
    case ResolutionPolicy::Unknown:
        break;
    }
    float w = m_designSize.width * m_scaleX;
    float h = m_designSize.height * m_scaleY;
    m_viewPortRect = Rect((m_frameSize.width - w) / 2.f, (m_frameSize.height - h) / 2.f, w, h);
}

Size GLView::getVisibleSize() const
{
    if (m_policy == ResolutionPolicy::Unknown)
        return m_frameSize;
    if (m_policy == ResolutionPolicy::NoBorder)
        return Size(m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY);
    return m_designSize;
}

Point GLView::getVisibleOrigin() const
{
    if (m_policy == ResolutionPolicy::NoBorder) {
        Size visible = getVisibleSize();
        return Point(
            (m_designSize.width - visible.width) / 2.f, (m_designSize.height - visible.height) / 2.f);
    }
    return Point();
}

Size GLView::getWorldSize() const
{
    return m_policy == ResolutionPolicy::Unknown ? m_frameSize : m_designSize;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    QuadBatch::flush();
    glViewport(static_cast<GLint>(std::lround(x * m_scaleX + m_viewPortRect.origin.x)),
        static_cast<GLint>(std::lround(y * m_scaleY + m_viewPortRect.origin.y)),
        static_cast<GLsizei>(std::lround(w * m_scaleX)), static_cast<GLsizei>(std::lround(h * m_scaleY)));
}

namespace {

// Scissor edges in pixels, kept where their differences still fit a GLint: clip
// rectangles follow script-set sizes and positions, which may be huge or infinite.
constexpr double kFarthestEdge = 1 << 29;

long pixelEdge(float pixels)
{
    return std::lround(std::clamp(static_cast<double>(pixels), -kFarthestEdge, kFarthestEdge));
}

} // namespace

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    QuadBatch::flush();
    const float x0 = x * m_scaleX + m_viewPortRect.origin.x;
    const float y0 = y * m_scaleY + m_viewPortRect.origin.y;
    const float x1 = (x + w) * m_scaleX + m_viewPortRect.origin.x;
    const float y1 = (y + h) * m_scaleY + m_viewPortRect.origin.y;
    GLint box[4] = { 0, 0, 0, 0 };
    // A NaN edge (a NaN size, or infinities that cancel) clips everything away.
    if (!std::isnan(x0) && !std::isnan(y0) && !std::isnan(x1) && !std::isnan(y1)) {
        // Round the edges, not the size, so that adjacent rectangles share their pixel edge.
        const long left = pixelEdge(x0), bottom = pixelEdge(y0);
        box[0] = static_cast<GLint>(left);
        box[1] = static_cast<GLint>(bottom);
        box[2] = static_cast<GLint>(std::max(0L, pixelEdge(x1) - left));
        box[3] = static_cast<GLint>(std::max(0L, pixelEdge(y1) - bottom));
    }
    glScissor(box[0], box[1], box[2], box[3]);
    std::copy(box, box + 4, m_scissorBox);
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h)) {
        m_scissorPoints = Rect(x, y, std::max(0.f, w), std::max(0.f, h));
    } else {
        // What a nested clip intersects with must be a number: the box, back in points.
        m_scissorPoints = Rect((static_cast<float>(box[0]) - m_viewPortRect.origin.x) / m_scaleX,
            (static_cast<float>(box[1]) - m_viewPortRect.origin.y) / m_scaleY,
            static_cast<float>(box[2]) / m_scaleX, static_cast<float>(box[3]) / m_scaleY);
    }
}

bool GLView::isScissorEnabled() const
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLint box[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The rectangle last set in points comes back exactly while GL still holds its box;
    // a box set by someone else is converted back from pixels.
    if (std::equal(box, box + 4, m_scissorBox))
        return m_scissorPoints;
    float x = (static_cast<float>(box[0]) - m_viewPortRect.origin.x) / m_scaleX;
    float y = (static_cast<float>(box[1]) - m_viewPortRect.origin.y) / m_scaleY;
    return Rect(x, y, static_cast<float>(box[2]) / m_scaleX, static_cast<float>(box[3]) / m_scaleY);
}

Point GLView::convertFramePixelToPoint(float x, float y) const
{
    return Point((x - m_viewPortRect.origin.x) / m_scaleX,
        (m_frameSize.height - y - m_viewPortRect.origin.y) / m_scaleY);
}

void GLView::beginFrame()
{
    if (m_surface)
        m_surface->makeCurrent();
    QuadBatch::flush();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(m_frameSize.width), static_cast<GLsizei>(m_frameSize.height));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    // Colour only: nothing draws with depth or stencil, and on the software rasteriser
    // clearing the surface's depth-stencil buffer too costs about 1.4 ms a frame at
    // 720 x 1280 (half of a frame of 10,000 moving nodes).
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(static_cast<GLint>(m_viewPortRect.origin.x), static_cast<GLint>(m_viewPortRect.origin.y),
        static_cast<GLsizei>(m_viewPortRect.size.width), static_cast<GLsizei>(m_viewPortRect.size.height));
    loadOrthographicProjection(getWorldSize());
}

void GLView::endFrame()
{
    QuadBatch::flush();
    glDisable(GL_SCISSOR_TEST);
    if (!m_borderImage.empty() && !m_borderImageFailed && m_policy != ResolutionPolicy::Unknown)
        m_borderImageFailed = !drawLetterboxBorders(m_borderImage, m_frameSize, m_viewPortRect);
    if (m_surface)
        m_surface->swapBuffers();
}

} // namespace engine
