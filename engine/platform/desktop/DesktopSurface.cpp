/*
 * Wraps a backend surface so that a frame can still be saved after it was shown. Each swap draws
 * the pending quads, copies the pixels if there is a window, then swaps and counts the frame. A
 * later screenshot uses that copy, or reads the framebuffer afresh when headless.
 */
#include "engine/platform/desktop/DesktopSurface.h"

#include "engine/base/Log.h"
#include "engine/renderer/QuadBatch.h"

#include <GLES2/gl2.h>

namespace engine {

DesktopSurface::DesktopSurface(std::unique_ptr<GLSurface> backend)
    : m_backend(std::move(backend))
{
}

void DesktopSurface::swapBuffers()
{
    QuadBatch::flush();
    if (!m_backend->isHeadless())
        m_lastFrame = readDefaultFramebuffer();
    m_backend->swapBuffers();
    ++m_framesShown;
}

bool DesktopSurface::writeLastFrame(const std::string& path)
{
    if (m_framesShown == 0) {
        log("screenshot: no frame has been drawn yet, %s not written", path.c_str());
        return false;
    }
    if (m_backend->isHeadless()) {
        if (!m_backend->makeCurrent())
            return false;
        return writePng(path, readDefaultFramebuffer());
    }
    return writePng(path, m_lastFrame);
}

CapturedFrame DesktopSurface::readDefaultFramebuffer()
{
    // A render target left bound would be read instead of what the screen shows.
    QuadBatch::flush();
    // The flush above comes before any rebinding, so queued quads still land in the target that
    // was bound when they were queued.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CapturedFrame frame = captureFramebuffer(getWidth(), getHeight());
    if (bound != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return frame;
}

} // namespace engine
