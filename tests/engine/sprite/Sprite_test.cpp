/*
 * Draws sprites into a small offscreen OpenGL ES 2 surface and reads pixels back to check
 * placement, cropping, tinting and flipping, along with draw-call counts and what failed loads
 * return. The fixture writes a four-colour image to a temporary folder before each test and
 * empties the shared texture cache afterwards. One parameterised test runs the same steps over a
 * table of transforms, while the others build their own sprites. Drawing tests set the sprite up,
 * begin a frame, visit the sprite and only then read pixels, with y counted up from the bottom.
 */
#include "engine/sprite/Sprite.h"

#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "SpriteTestImages.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using namespace spritetest;
using testsupport::HeadlessGL;
using testsupport::TempFolder;

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing can be drawn or read back without a context, so this check comes before any
        // other setup.
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        ASSERT_TRUE(writeQuadrantPng(m_dir.file("quad.png")));
    }
    // The cache is a singleton that outlives the fixture. Emptying it here keeps textures from
    // reaching the next test, and happens while m_gl still exists, since members are destroyed
    // after TearDown.
    void TearDown() override { engine::TextureCache::getInstance().removeAllTextures(); }

    // Must be larger than any sampled coordinate; the highest one used is 34.
    HeadlessGL m_gl { 48, 48 };
    TempFolder m_dir;
};

// One transform with the pixels that prove it. A pixel covers the unit square up and right of its
// coordinates, so for a quad spanning x 16..24, pixel 23 is the last inside and 24 the first
// outside.
struct PlacementCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A fraction of the content size: with (0, 0) the quad's bottom-left corner sits on the
    // position, so it spans x 20..28 and y 30..34.
    engine::Point anchor;
    // Rotation is in degrees. At 90 the 8 x 4 quad becomes 4 wide and 8 tall, spanning x 18..22
    // and y 26..34.
    float scaleX, scaleY, rotation;
    bool flipX, flipY;
    // Pixels (x, y from the bottom left) that must show red, green, blue and white.
    int red[2], green[2], blue[2], white[2];
    // Pixels just outside the quad that must stay black.
    int outside[4][2];
};

// The sprite is at (20, 30): 8 x 4 points centred there span x 16..24 and y 28..32.
const PlacementCase kPlacements[] = {
    { "Centred", { 0.5f, 0.5f }, 1, 1, 0, false, false, { 17, 31 }, { 23, 31 }, { 17, 29 }, { 23, 29 },
        { { 15, 30 }, { 24, 30 }, { 20, 27 }, { 20, 32 } } },
    { "AnchorAtCorner", { 0, 0 }, 1, 1, 0, false, false, { 21, 33 }, { 27, 33 }, { 21, 31 }, { 27, 31 },
        { { 19, 31 }, { 28, 31 }, { 24, 29 }, { 24, 34 } } },
    { "ScaledTwice", { 0.5f, 0.5f }, 2, 2, 0, false, false, { 13, 33 }, { 27, 33 }, { 13, 27 }, { 27, 27 },
        { { 11, 30 }, { 28, 30 }, { 20, 25 }, { 20, 34 } } },
    // Clockwise: the image's top edge turns to face right.
    { "RotatedClockwise", { 0.5f, 0.5f }, 1, 1, 90, false, false, { 21, 32 }, { 21, 28 }, { 19, 32 },
        { 19, 28 }, { { 17, 30 }, { 22, 30 }, { 20, 25 }, { 20, 34 } } },
    { "MirroredByNegativeScale", { 0.5f, 0.5f }, -1, 1, 0, false, false, { 23, 31 }, { 17, 31 }, { 23, 29 },
        { 17, 29 }, { { 15, 30 }, { 24, 30 }, { 20, 27 }, { 20, 32 } } },
    { "FlipX", { 0.5f, 0.5f }, 1, 1, 0, true, false, { 23, 31 }, { 17, 31 }, { 23, 29 }, { 17, 29 },
        { { 15, 30 }, { 24, 30 }, { 20, 27 }, { 20, 32 } } },
    { "FlipY", { 0.5f, 0.5f }, 1, 1, 0, false, true, { 17, 29 }, { 23, 29 }, { 17, 31 }, { 23, 31 },
        { { 15, 30 }, { 24, 30 }, { 20, 27 }, { 20, 32 } } },
};

// Adds the parameter to the existing fixture, so each table row gets its own context, folder and
// image.
class SpritePlacement : public SpriteTest, public ::testing::WithParamInterface<PlacementCase> { };

TEST_P(SpritePlacement, QuadLandsWherePositionAnchorScaleAndRotationSay)
{
    const PlacementCase& c = GetParam();
    engine::Sprite* sprite = engine::Sprite::create(m_dir.file("quad.png"));
    ASSERT_NE(sprite, nullptr);
    // The size is that of the image in points, checked before scaling or rotation is applied.
    EXPECT_EQ(sprite->getContentSize(), engine::Size(8, 4));
    sprite->setPosition(engine::Point(20, 30));
    sprite->setAnchorPoint(c.anchor);
    sprite->setScaleX(c.scaleX);
    sprite->setScaleY(c.scaleY);
    sprite->setRotation(c.rotation);
    sprite->setFlipX(c.flipX);
    sprite->setFlipY(c.flipY);
    m_gl.beginFrame();
    sprite->visit();
    // For the 90 degree case, the image's top-left corner at (-4, 2) from the centre turns to (2,
    // 4), so red is expected near (22, 34) and is sampled at (21, 32).
    EXPECT_EQ(m_gl.pixel(c.red[0], c.red[1]), kRed);
    EXPECT_EQ(m_gl.pixel(c.green[0], c.green[1]), kGreen);
    EXPECT_EQ(m_gl.pixel(c.blue[0], c.blue[1]), kBlue);
    EXPECT_EQ(m_gl.pixel(c.white[0], c.white[1]), kWhite);
    for (const auto& p : c.outside)
        EXPECT_EQ(m_gl.pixel(p[0], p[1]), kBlack) << p[0] << "," << p[1];
}

INSTANTIATE_TEST_SUITE_P(Placements, SpritePlacement, ::testing::ValuesIn(kPlacements),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Crops to the white quadrant, then checks both the vertex data and the drawn result.
TEST_F(SpriteTest, TextureRectShowsOnlyThatPartAndTheQuadIsTwentyFourBytesPerCorner)
{
    // The bottom-right quadrant of the image (y counts down from the image's top).
    engine::Sprite* sprite = engine::Sprite::create(m_dir.file("quad.png"), engine::Rect(4, 2, 4, 2));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(4, 2));
    sprite->setAnchorPoint(engine::Point(0, 0));
    sprite->setPosition(engine::Point(10, 10));
    const engine::Quad& q = sprite->getQuad();
    // Measures the size of one corner through the distance between two neighbours in the quad, so
    // reordering or padding the corners would also fail here.
    EXPECT_EQ(reinterpret_cast<const char*>(&q.br) - reinterpret_cast<const char*>(&q.bl), 24);
    // Corner coordinates are local to the sprite: they start at 0 although the position is (10,
    // 10).
    EXPECT_FLOAT_EQ(q.bl.x, 0.f);
    EXPECT_FLOAT_EQ(q.tr.x, 4.f);
    EXPECT_FLOAT_EQ(q.tr.y, 2.f);
    m_gl.beginFrame();
    sprite->visit();
    // The quad covers x 10..14 and y 10..12, so (13, 11) is its last pixel and (14, 11) the first
    // one past its right edge.
    EXPECT_EQ(m_gl.pixel(10, 10), kWhite);
    EXPECT_EQ(m_gl.pixel(13, 11), kWhite);
    EXPECT_EQ(m_gl.pixel(14, 11), kBlack);
}

TEST_F(SpriteTest, ColourAndOpacityTintTheQuad)
{
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("white.png"), 4, 4, kWhite));
    engine::Sprite* sprite = engine::Sprite::create(m_dir.file("white.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(engine::Point(10, 10));
    sprite->setColor(engine::Color3B { 255, 128, 0 });
    // Green works out as 128 * 128 / 255 = 64.25, stored as 64; red as 255 * 128 / 255 = 128.
    sprite->setOpacity(128);
    // Premultiplied texture: the colours carry the opacity too.
    EXPECT_EQ(sprite->getQuad().tl.color, (engine::Color4B { 128, 64, 0, 128 }));
    m_gl.beginFrame();
    sprite->visit();
    engine::Color4B p = m_gl.pixel(10, 10);
    // The tolerance of 2 allows for rounding in the shader and blending.
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.g, 64, 2);
    EXPECT_EQ(p.b, 0);
    // The getters give back the colour as it was set, not the premultiplied one in the quad.
    EXPECT_EQ(sprite->getColor(), (engine::Color3B { 255, 128, 0 }));
    EXPECT_EQ(sprite->getOpacity(), 128);
}

TEST_F(SpriteTest, OneDrawCallPerStandaloneSprite)
{
    engine::Sprite* sprite = engine::Sprite::create(m_dir.file("quad.png"));
    ASSERT_NE(sprite, nullptr);
    m_gl.beginFrame();
    // Reset after beginFrame so that only the calls made by visit are counted.
    engine::gl::resetDrawCalls();
    sprite->visit();
    EXPECT_EQ(engine::gl::getDrawCalls(), 1u);
}

TEST_F(SpriteTest, MissingImageGivesNullAndNamesTheFile)
{
    // Must exist before the failing calls, so that their messages are captured.
    testsupport::LogCapture logs;
    EXPECT_EQ(engine::Sprite::create(m_dir.file("absent.png")), nullptr);
    EXPECT_TRUE(logs.contains("TextureCache: cannot load image " + m_dir.file("absent.png")));
    EXPECT_EQ(engine::Sprite::createWithSpriteFrameName("absent.swf1.png"), nullptr);
    EXPECT_TRUE(logs.contains("Sprite: no sprite frame named absent.swf1.png"));
    EXPECT_EQ(engine::Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, RenderTargetTextureNeedsFlipYToShowUpright)
{
    // A texture whose row 0 is the bottom, as a framebuffer writes it: bottom row red.
    unsigned char rows[2 * 2 * 4] = { 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255 };
    auto* texture = new engine::Texture2D();
    ASSERT_TRUE(texture->initWithData(rows, engine::Texture2D::PixelFormat::RGBA8888, 2, 2, false));
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    // Drops the reference from new; the sprite's own reference keeps the texture alive for the
    // drawing below.
    texture->release();
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(engine::Point(0, 0));
    sprite->setPosition(engine::Point(0, 0));
    // Unflipped, row 0 would be taken as the image's top and red would land at y 1 instead of y 0.
    sprite->setFlipY(true);
    m_gl.beginFrame();
    sprite->visit();
    EXPECT_EQ(m_gl.pixel(0, 0), kRed);
    EXPECT_EQ(m_gl.pixel(0, 1), kBlue);
}

} // namespace
