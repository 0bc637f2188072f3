#pragma once

#include "engine/math/Geometry.h"
#include "engine/renderer/FrameCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class GLSurface;
class GLView;
} // namespace engine

namespace testsupport {

// A headless OpenGL ES 2 surface (EGL pbuffer on Mesa) of the chosen size, installed as the
// GL view's surface with a matching frame size. All instances share one GL context, so
// cached textures and programs stay valid from test to test. The GL view singleton is
// dropped on destruction so the next test starts from a fresh view.
class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const { return m_surface != nullptr; }
    engine::GLView* view() const;
    engine::GLSurface* surface() const { return m_surface.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Viewport, clear to opaque black and the projection, as the director's frame starts.
    void beginFrame();
    // Whole surface, top row first.
    engine::CapturedFrame read() const;
    // One pixel, x from the left and y from the bottom (world points at scale 1).
    engine::Color4B pixel(int x, int y) const;
    // Number of pixels in the rectangle (bottom-left origin) whose RGB differs from the
    // background.
    int countInk(int x, int y, int w, int h, const engine::Color4B& background = { 0, 0, 0, 255 }) const;

private:
    std::unique_ptr<engine::GLSurface> m_surface;
    int m_width;
    int m_height;
};

// The pixels of an RGBA texture as GL stores them (row 0 = texture row 0), read through a
// temporary framebuffer; restores the framebuffer binding.
std::vector<unsigned char> readTexture(unsigned texture, int width, int height);

// Writes an RGBA8 PNG of the given pixels (top row first); false on failure.
bool writeTestPng(const std::string& path, int width, int height, const unsigned char* rgba);
// Writes a PNG filled with one colour.
bool writeSolidPng(const std::string& path, int width, int height, const engine::Color4B& color);

// True when CI=true: a CI machine is set up to give every surface the tests use, so a
// missing one there is a fault to report, not a test to pass over.
bool surfaceRequired();

// Skips the test for want of a surface (a GL context, a display); fails it under CI=true.
#define SKIP_WITHOUT_SURFACE(why)                                                                            \
    do {                                                                                                     \
        if (testsupport::surfaceRequired())                                                                  \
            GTEST_FAIL() << why << " (CI=true requires it)";                                                 \
        else                                                                                                 \
            GTEST_SKIP() << why;                                                                             \
    } while (0)

// Skips (fails under CI=true) when no headless context can be made here.
#define REQUIRE_GL(gl)                                                                                       \
    do {                                                                                                     \
        if (!(gl).ok())                                                                                      \
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");                                         \
    } while (0)

} // namespace testsupport
