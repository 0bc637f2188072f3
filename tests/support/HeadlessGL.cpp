/*
 * Sets up an off-screen GL surface and the engine's single GLView on it, so tests can draw and
 * read pixels back. Construction can fail without a throw: with no surface, no GL call is made and
 * no view is set up. The free functions read a texture's content and write small PNG files for
 * tests to load.
 */
#include "support/HeadlessGL.h"

#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/GLView.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testsupport {

bool surfaceRequired()
{
    // Exactly "true" counts; an unset variable or a value such as "1" gives false.
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

HeadlessGL::HeadlessGL(int width, int height)
    : m_surface(engine::EglSurface::create(width, height))
    , m_width(width)
    , m_height(height)
{
    // Removes a view left by an earlier test, even when the surface could not be created.
    engine::GLView::destroyInstance();
    if (!m_surface)
        return;
    engine::GLView* view = engine::GLView::getInstance();
    view->setSurface(m_surface.get());
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
}

HeadlessGL::~HeadlessGL()
{
    // GL calls need a context, hence the check. The view is destroyed in the body, before the
    // member surface it was given a raw pointer to.
    if (m_surface)
        glDisable(GL_SCISSOR_TEST);
    engine::GLView::destroyInstance();
}

engine::GLView* HeadlessGL::view() const
{
    return engine::GLView::getInstance();
}

void HeadlessGL::beginFrame()
{
    view()->beginFrame();
}

engine::CapturedFrame HeadlessGL::read() const
{
    glFinish();
    return engine::captureFramebuffer(m_width, m_height);
}

engine::Color4B HeadlessGL::pixel(int x, int y) const
{
    unsigned char p[4] = { 0, 0, 0, 0 };
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return engine::Color4B { p[0], p[1], p[2], p[3] };
}

// Counts pixels whose red, green or blue differs from the background; alpha is ignored. A 10 by 4
// area is 160 bytes, read in steps of 4 as 40 pixels.
int HeadlessGL::countInk(int x, int y, int w, int h, const engine::Color4B& background) const
{
    std::vector<unsigned char> p(static_cast<std::size_t>(w * h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int count = 0;
    for (std::size_t i = 0; i < p.size(); i += 4)
        if (p[i] != background.r || p[i + 1] != background.g || p[i + 2] != background.b)
            ++count;
    return count;
}

// OpenGL ES 2 cannot read a texture directly, so it is attached to a temporary framebuffer and
// read from there. The previous binding is put back, so a test can go on drawing where it was.
std::vector<unsigned char> readTexture(unsigned texture, int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

bool writeTestPng(const std::string& path, int width, int height, const unsigned char* rgba)
{
    return engine::writePng(path, rgba, width, height);
}

bool writeSolidPng(const std::string& path, int width, int height, const engine::Color4B& color)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    return writeTestPng(path, width, height, pixels.data());
}

} // namespace testsupport
