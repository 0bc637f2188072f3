/*
 * Creates headless EGL surfaces and checks their size limits, what they share and the row order of
 * captured frames. A new surface becomes the current one, so GL calls right after a create go to
 * it, and drawing on an earlier surface again needs makeCurrent. Textures are common to the
 * surfaces, while each keeps its own pixels.
 */
#include "engine/renderer/egl/EglSurface.h"

#include "engine/renderer/FrameCapture.h"
#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(EglSurface, InvalidSizeGivesNullAndALogLine)
{
    testsupport::LogCapture logs;
    for (auto [w, h] : { std::pair { 0, 10 }, std::pair { 10, -1 } }) {
        std::unique_ptr<engine::EglSurface> surface(engine::EglSurface::create(w, h));
        EXPECT_EQ(surface, nullptr);
    }
    EXPECT_TRUE(logs.contains("EGL: invalid surface size 0 x 10"));
    EXPECT_TRUE(logs.contains("EGL: invalid surface size 10 x -1"));
}

TEST(EglSurface, SurfacesShareObjectsAndKeepTheirOwnPixels)
{
    std::unique_ptr<engine::EglSurface> a(engine::EglSurface::create(16, 8));
    if (!a)
        SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
    EXPECT_EQ(a->getWidth(), 16);
    EXPECT_EQ(a->getHeight(), 8);
    EXPECT_TRUE(a->isHeadless());
    glViewport(0, 0, 16, 8);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    std::unique_ptr<engine::EglSurface> b(engine::EglSurface::create(4, 4));
    ASSERT_NE(b, nullptr);
    // The second surface is current now, so this blue clear must leave the red of the first one
    // alone.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The texture made while the first surface was current is still a texture.
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);

    // The capture reads whichever surface is current, so the first has to be made current again.
    ASSERT_TRUE(a->makeCurrent());
    engine::CapturedFrame frame = engine::captureFramebuffer(16, 8);
    ASSERT_EQ(frame.pixels.size(), 16u * 8u * 4u);
    // Column 15 of row 7 is the last pixel of the 16 x 8 frame; red without blue shows the first
    // clear survived.
    EXPECT_EQ(frame.at(15, 7)[0], 255);
    EXPECT_EQ(frame.at(15, 7)[2], 0);
    glDeleteTextures(1, &texture);
}

TEST(FrameCapture, RowsComeTopFirst)
{
    std::unique_ptr<engine::EglSurface> surface(engine::EglSurface::create(4, 4));
    if (!surface)
        SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
    glViewport(0, 0, 4, 4);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paint only the GL bottom row (y = 0) white.
    glEnable(GL_SCISSOR_TEST);
    // A clear obeys the scissor box, so only the row at y = 0 turns white.
    glScissor(0, 0, 4, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    engine::CapturedFrame frame = engine::captureFramebuffer(4, 4);
    EXPECT_EQ(frame.at(0, 3)[0], 255); // last row of the image is the bottom
    EXPECT_EQ(frame.at(0, 0)[0], 0);
}

} // namespace
