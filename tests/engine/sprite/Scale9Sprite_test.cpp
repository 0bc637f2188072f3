/*
 * Draws nine-slice sprites on a headless surface and checks that corners keep their size while
 * edges and centre stretch. The fixture writes a 9 x 9 image of nine differently coloured blocks,
 * upright and turned, so a pixel's colour tells which slice it came from. The tests create a
 * sprite, size and place it, then call beginFrame and visit before they read pixels;
 * expectStretchedLayout holds the checks shared by the upright and the rotated case. Single-colour
 * images and failed loads are covered too.
 */
#include "engine/sprite/Scale9Sprite.h"

#include "engine/renderer/TextureCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/sprite/SpriteFrame.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

// Block colours of a 9 x 9 image made of 3 x 3 blocks, row by row from the top.
const engine::Color4B kBlocks[9] = {
    { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, // top: corner, edge, corner
    { 255, 255, 0, 255 }, { 255, 255, 255, 255 }, { 0, 255, 255, 255 }, // middle: edge, centre, edge
    { 255, 0, 255, 255 }, { 128, 128, 128, 255 }, { 255, 128, 0, 255 }, // bottom
};

// Builds the RGBA rows from the top down. Integer division picks the block: the pixel at x 4, y 7
// gives (7 / 3) * 3 + 4 / 3 = 7, the grey bottom edge.
std::vector<unsigned char> ninePixels()
{
    std::vector<unsigned char> p(9 * 9 * 4);
    for (std::size_t y = 0; y < 9; ++y)
        for (std::size_t x = 0; x < 9; ++x) {
            const engine::Color4B& c = kBlocks[(y / 3) * 3 + x / 3];
            unsigned char* q = &p[(y * 9 + x) * 4];
            q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = 255;
        }
    return p;
}

class Scale9Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        auto p = ninePixels();
        ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("nine.png"), 9, 9, p.data()));
        // The same image turned 90° clockwise, as a packer stores a rotated frame.
        std::vector<unsigned char> turned(9 * 9 * 4);
        // The target pixel (nx, ny) takes source column ny of row 8 - nx. The source's top-left
        // pixel (0, 0) thus lands at nx 8, ny 0, the top right, which is a clockwise turn.
        for (std::size_t ny = 0; ny < 9; ++ny)
            for (std::size_t nx = 0; nx < 9; ++nx)
                std::copy_n(&p[((8 - nx) * 9 + ny) * 4], 4, &turned[(ny * 9 + nx) * 4]);
        ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("turned.png"), 9, 9, turned.data()));
    }
    void TearDown() override { engine::TextureCache::getInstance().removeAllTextures(); }

    // Reads the frame drawn last, so the caller must have placed and visited the sprite first. It
    // covers x 5..34 and y 5..19, with y counted from the bottom, so the top row of blocks is at y
    // 17..19.
    void expectStretchedLayout()
    {
        // Placed at (5, 5) with size 30 x 15: corners stay 3 x 3, the centre takes the rest.
        EXPECT_EQ(m_gl.pixel(6, 18), kBlocks[0]);
        EXPECT_EQ(m_gl.pixel(20, 18), kBlocks[1]);
        EXPECT_EQ(m_gl.pixel(33, 18), kBlocks[2]);
        EXPECT_EQ(m_gl.pixel(6, 12), kBlocks[3]);
        EXPECT_EQ(m_gl.pixel(20, 12), kBlocks[4]);
        EXPECT_EQ(m_gl.pixel(33, 12), kBlocks[5]);
        EXPECT_EQ(m_gl.pixel(6, 6), kBlocks[6]);
        EXPECT_EQ(m_gl.pixel(20, 6), kBlocks[7]);
        EXPECT_EQ(m_gl.pixel(33, 6), kBlocks[8]);
        // Corner sizes: the top-left corner ends 3 points in.
        EXPECT_EQ(m_gl.pixel(7, 19), kBlocks[0]);
        EXPECT_EQ(m_gl.pixel(8, 19), kBlocks[1]);
        EXPECT_EQ(m_gl.pixel(7, 16), kBlocks[3]);
        EXPECT_EQ(m_gl.pixel(35, 10), (engine::Color4B { 0, 0, 0, 255 }));
    }

    HeadlessGL m_gl { 48, 32 };
    TempFolder m_dir;
};

TEST_F(Scale9Test, ContentSizeStretchesTheCentreAndKeepsTheBorders)
{
    engine::Scale9Sprite* nine
        = engine::Scale9Sprite::create(m_dir.file("nine.png"), engine::Rect(3, 3, 3, 3));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), engine::Size(9, 9));
    nine->setContentSize(engine::Size(30, 15));
    nine->setAnchorPoint(engine::Point(0, 0));
    nine->setPosition(engine::Point(5, 5));
    m_gl.beginFrame();
    // Reset just before the visit, so the count covers this sprite alone: its nine slices must go
    // out in one draw call.
    engine::gl::resetDrawCalls();
    nine->visit();
    EXPECT_EQ(engine::gl::getDrawCalls(), 1u);
    expectStretchedLayout();
}

TEST_F(Scale9Test, RotatedFrameSlicesLikeTheUprightImage)
{
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(m_dir.file("turned.png"));
    ASSERT_NE(texture, nullptr);
    // With the rotated flag set, the turned image must show upright; since the nine blocks all
    // differ in colour, a slice taken from the wrong side would fail the layout checks.
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithTexture(
        texture, engine::Rect(0, 0, 9, 9), true, engine::Point(), engine::Size(9, 9));
    engine::Scale9Sprite* nine = engine::Scale9Sprite::createWithSpriteFrame(frame, engine::Rect(3, 3, 3, 3));
    ASSERT_NE(nine, nullptr);
    nine->setContentSize(engine::Size(30, 15));
    nine->setAnchorPoint(engine::Point(0, 0));
    nine->setPosition(engine::Point(5, 5));
    m_gl.beginFrame();
    nine->visit();
    expectStretchedLayout();
}

TEST_F(Scale9Test, DefaultInsetsAreThirdsAndSmallSizesShrinkTheBorders)
{
    engine::Scale9Sprite* nine = engine::Scale9Sprite::create(m_dir.file("nine.png"));
    ASSERT_NE(nine, nullptr);
    nine->setContentSize(engine::Size(4, 4)); // borders of 3 + 3 squeezed to 2 + 2
    nine->setAnchorPoint(engine::Point(0, 0));
    nine->setPosition(engine::Point(10, 10));
    m_gl.beginFrame();
    nine->visit();
    // The sprite covers x and y 10..13, so each corner gets a 2 x 2 block.
    EXPECT_EQ(m_gl.pixel(10, 13), kBlocks[0]);
    EXPECT_EQ(m_gl.pixel(13, 13), kBlocks[2]);
    EXPECT_EQ(m_gl.pixel(10, 10), kBlocks[6]);
    EXPECT_EQ(m_gl.pixel(13, 10), kBlocks[8]);
    // Given a colour, countInk counts the pixels that differ from it: all 4 * 4 do.
    EXPECT_EQ(m_gl.countInk(10, 10, 4, 4, kBlocks[4]), 16); // no centre shows
    EXPECT_EQ(m_gl.countInk(14, 10, 4, 4), 0);
}

// An image of one colour draws as one quad; its pixels are those nine slices give. The
// reference is the same image with its top-left texel changed (so it slices as usual),
// compared everywhere but in that corner's slice.
TEST_F(Scale9Test, OneColourImageDrawsThePixelsOfItsNineSlices)
{
    const engine::Color4B colour { 40, 44, 60, 255 };
    std::vector<unsigned char> p(9 * 9 * 4);
    for (std::size_t i = 0; i < p.size(); i += 4)
        p[i] = colour.r, p[i + 1] = colour.g, p[i + 2] = colour.b, p[i + 3] = colour.a;
    ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("one.png"), 9, 9, p.data()));
    p[0] = 255;
    ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("almost.png"), 9, 9, p.data()));
    // The sizes cover plain stretching, borders squeezed by a 4 x 5 content, and positions and
    // sizes that fall between pixels.
    const struct {
        float x, y, width, height;
    } cases[] = { { 5, 5, 30, 15 }, { 10, 10, 4, 5 }, { 3.25f, 4.5f, 9, 9 }, { 2.5f, 1.75f, 40.5f, 20.25f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto frameOf = [&](const std::string& file, unsigned* drawCalls) {
            engine::Scale9Sprite* nine = engine::Scale9Sprite::create(m_dir.file(file));
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
            // returns a frame.
            EXPECT_NE(nine, nullptr);
            nine->setContentSize(engine::Size(c.width, c.height));
            nine->setAnchorPoint(engine::Point(0, 0));
            nine->setPosition(engine::Point(c.x, c.y));
            m_gl.beginFrame();
            engine::gl::resetDrawCalls();
            nine->visit();
            *drawCalls = engine::gl::getDrawCalls();
            return m_gl.read();
        };
        unsigned oneCalls = 0, almostCalls = 0;
        engine::CapturedFrame one = frameOf("one.png", &oneCalls);
        engine::CapturedFrame almost = frameOf("almost.png", &almostCalls);
        EXPECT_EQ(oneCalls, 1u);
        EXPECT_EQ(almostCalls, 1u);
        // The top-left slice: 3 points of the image's 9, squeezed with small contents.
        const float left = std::min(3.f, c.width / 2.f), top = std::min(3.f, c.height / 2.f);
        // One pixel of slack is added to the corner. For the first case the skipped area is x < 5
        // + 3 + 1 = 9 and y > 5 + 15 - 3 - 1 = 16.
        const float cornerRight = c.x + left + 1.f, cornerBottom = c.y + c.height - top - 1.f;
        int inked = 0, differing = 0;
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x) {
                // Captured rows run from the top, sprite coordinates from the bottom: of 32 rows,
                // row 0 is at height 31.
                const float fromBottom = static_cast<float>(one.height - 1 - y);
                const bool corner = static_cast<float>(x) < cornerRight && fromBottom > cornerBottom;
                const std::uint8_t* a = one.at(x, y);
                inked += a[0] == colour.r && a[1] == colour.g && a[2] == colour.b ? 1 : 0;
                if (!corner && !std::equal(a, a + 4, almost.at(x, y)))
                    ++differing;
            }
        EXPECT_EQ(differing, 0);
        // Fractional edges may win or lose a row or column of pixels, so the tolerance grows with
        // the sides: 30 x 15 gives 450 with 46 to spare.
        EXPECT_NEAR(inked, c.width * c.height, c.width + c.height + 1.f);
    }
}

// A missing file, a null frame and an unknown frame name all give null instead of an empty sprite.
// The log capture is opened first so that it sees the message.
TEST_F(Scale9Test, MissingFileOrFrameGivesNull)
{
    testsupport::LogCapture logs;
    EXPECT_EQ(engine::Scale9Sprite::create(m_dir.file("none.png")), nullptr);
    EXPECT_TRUE(logs.contains("TextureCache: cannot load image " + m_dir.file("none.png")));
    EXPECT_EQ(engine::Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(engine::Scale9Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
}

} // namespace
