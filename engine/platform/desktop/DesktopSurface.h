#pragma once

#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLSurface.h"

#include <memory>
#include <string>

namespace engine {

// The surface the desktop bridge gives the GL view: the real backend surface plus what a
// screenshot needs. A window's back buffer is undefined after a swap, so in a window
// each frame is read back just before it is shown; a headless pbuffer keeps its pixels
// and is read only when a screenshot is asked for. Owns the backend surface.
class DesktopSurface : public GLSurface {
public:
    explicit DesktopSurface(std::unique_ptr<GLSurface> backend);

    int getWidth() const override { return m_backend->getWidth(); }
    int getHeight() const override { return m_backend->getHeight(); }
    bool makeCurrent() override { return m_backend->makeCurrent(); }
    void swapBuffers() override;
    bool isHeadless() const override { return m_backend->isHeadless(); }

    int getFramesShown() const { return m_framesShown; }

    // Writes the last shown frame as a PNG; false (logged) when nothing was shown yet or
    // the file cannot be written.
    bool writeLastFrame(const std::string& path);

private:
    CapturedFrame readDefaultFramebuffer();

    std::unique_ptr<GLSurface> m_backend;
    CapturedFrame m_lastFrame; // windows only
    int m_framesShown = 0;
};

} // namespace engine
