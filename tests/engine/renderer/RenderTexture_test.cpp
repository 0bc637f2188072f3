/*
 * Draws layers, labels and clears into engine::RenderTexture targets and checks the result by
 * reading the target back or by showing it on a 48 x 48 headless surface. Drawing goes into a
 * target between begin and end, and end must hand back the GL and matrix state that begin found,
 * also when targets are nested. Screen coordinates count from the bottom, while readPixels returns
 * the top row first, so several checks convert between the two.
 */
#include "engine/renderer/RenderTexture.h"

#include "engine/math/MatrixStack.h"
#include "engine/label/LabelTTF.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprite/Sprite.h"
#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::HeadlessGL;

const engine::Color4B kRed { 255, 0, 0, 255 }, kBlue { 0, 0, 255, 255 }, kBlack { 0, 0, 0, 255 };

// GoogleTest builds a new fixture for each test, so every test gets its own surface; without a
// context SetUp skips it before the body runs.
class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
    }
    HeadlessGL m_gl { 48, 48 };
};

TEST_F(RenderTextureTest, SpriteShowsWhatWasDrawnUprightCentredOnThePosition)
{
    engine::RenderTexture* target = engine::RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    // Red over the bottom half, a blue square in the top-left corner.
    engine::LayerColor* bottom = engine::LayerColor::create({ 255, 0, 0, 255 }, 32, 16);
    engine::LayerColor* corner = engine::LayerColor::create({ 0, 0, 255, 255 }, 8, 8);
    // With y pointing up, 24..32 is the top 8 rows of the 32-pixel target.
    corner->setPosition(engine::Point(0, 24));
    target->begin();
    bottom->visit();
    corner->visit();
    target->end();

    m_gl.beginFrame();
    target->setPosition(engine::Point(24, 24)); // covers 8..40 on both axes
    target->visit();
    // The target's lower-left corner is at (8, 8), so subtract 8 from each coordinate: (39, 23) is
    // target pixel (31, 15), the last one of the red half, (20, 30) is (12, 22), where nothing was
    // drawn, and (7, 10) lies just outside.
    EXPECT_EQ(m_gl.pixel(10, 10), kRed);
    EXPECT_EQ(m_gl.pixel(39, 23), kRed);
    EXPECT_EQ(m_gl.pixel(20, 30), kBlack);
    EXPECT_EQ(m_gl.pixel(10, 38), kBlue);
    EXPECT_EQ(m_gl.pixel(7, 10), kBlack);

    // The target's own pixels, top row first: the blue corner comes first.
    engine::CapturedFrame pixels = target->readPixels();
    ASSERT_EQ(pixels.width, 32);
    EXPECT_EQ(pixels.at(0, 0)[2], 255);
    EXPECT_EQ(pixels.at(0, 31)[0], 255);
}

TEST_F(RenderTextureTest, EndRestoresFramebufferViewportMatricesAndScissor)
{
    engine::RenderTexture* outer = engine::RenderTexture::create(16, 16);
    engine::RenderTexture* inner = engine::RenderTexture::create(8, 8);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    m_gl.beginFrame();
    // Viewport and matrix get values unlike any default, so that resetting them instead of
    // restoring them would fail the checks.
    glViewport(3, 4, 20, 30);
    glEnable(GL_SCISSOR_TEST);
    engine::MatrixStack::modelView().push();
    engine::MatrixStack::modelView().multiply(engine::Mat4::translation(5, 6));
    engine::Mat4 modelView = engine::MatrixStack::modelView().current();
    engine::Mat4 projection = engine::MatrixStack::projection().current();
    std::size_t depth = engine::MatrixStack::modelView().depth();

    outer->begin();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // The inner end must return to the outer target with its 16-pixel viewport, not to the screen.
    inner->begin();
    inner->end();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0); // back in the outer target
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    outer->end();

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 30);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(engine::MatrixStack::modelView().current(), modelView);
    EXPECT_EQ(engine::MatrixStack::projection().current(), projection);
    // Equal matrices alone would not reveal a push without its pop; the depth does.
    EXPECT_EQ(engine::MatrixStack::modelView().depth(), depth);
    engine::MatrixStack::modelView().pop();
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(RenderTextureTest, ZeroOneMinusSrcAlphaLayerWipesItsRectangleToTransparent)
{
    engine::RenderTexture* mask = engine::RenderTexture::create(32, 32);
    ASSERT_NE(mask, nullptr);
    mask->clear(0.f, 0.f, 0.f, 0.5f);
    engine::LayerColor* hole = engine::LayerColor::create({ 0, 0, 0, 255 }, 10, 6);
    // The result is source * 0 + target * (1 - source alpha). The layer's alpha of 255 counts as
    // 1, so colour and alpha become 0 under it, and pixels outside it keep their 0.5.
    hole->setBlendFunc(engine::BlendFunc { GL_ZERO, GL_ONE_MINUS_SRC_ALPHA });
    hole->setPosition(engine::Point(5, 20)); // a layer's origin is its lower-left corner
    mask->begin();
    hole->visit();
    mask->end();
    engine::CapturedFrame p = mask->readPixels();
    auto alphaAt = [&](int x, int yFromBottom) { return p.at(x, 31 - yFromBottom)[3]; };
    // The hole spans x 5..14 and y 20..25. Two opposite corners are tested, then the pixels just
    // past its right, top and left edges. 0.5 * 255 is 127.5, so rounding may go either way.
    EXPECT_EQ(alphaAt(5, 20), 0);
    EXPECT_EQ(alphaAt(14, 25), 0);
    EXPECT_NEAR(alphaAt(15, 25), 128, 1);
    EXPECT_NEAR(alphaAt(5, 26), 128, 1);
    EXPECT_NEAR(alphaAt(4, 20), 128, 1);
    EXPECT_NEAR(alphaAt(0, 0), 128, 1);
}

TEST_F(RenderTextureTest, ImpossibleSizesGiveNullAndALogLine)
{
    testsupport::LogCapture logs;
    struct {
        int w, h;
    } cases[] = { { 0, 10 }, { 10, -2 }, { 1 << 20, 4 } };
    // One capture serves all the cases, as each expected line carries its own size.
    for (const auto& c : cases) {
        EXPECT_EQ(engine::RenderTexture::create(c.w, c.h), nullptr) << c.w << "x" << c.h;
        EXPECT_TRUE(logs.contains("RenderTexture: cannot create a " + std::to_string(c.w) + " x "
            + std::to_string(c.h) + " target"));
    }
}

TEST_F(RenderTextureTest, LabelSizedTargetKeepsTheTruncatedSize)
{
    engine::RenderTexture* target
        = engine::RenderTexture::create(static_cast<int>(100 + 2 * 1.5f), static_cast<int>(20 + 2 * 1.5f));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTexture()->getPixelsWide(), 103);
    EXPECT_EQ(target->getTexture()->getPixelsHigh(), 23);
    EXPECT_EQ(target->getSprite()->getContentSize(), engine::Size(103, 23));
    // GL stores the rendered rows bottom first, whereas a sprite expects the top row first, so the
    // target's own sprite has to be flipped.
    EXPECT_TRUE(target->getSprite()->isFlipY());
}

TEST_F(RenderTextureTest, AfterAReloadTheTargetDrawsIntoItsNewTexture)
{
    engine::RenderTexture* target = engine::RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    target->getTexture()->reload();
    // Clearing after the reload and reading through the texture's current name shows that the
    // target renders into the storage the texture has now.
    target->clear(0.f, 0.f, 1.f, 1.f);
    auto pixels = testsupport::readTexture(target->getTexture()->getName(), 8, 8);
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[3], 255);
}

// The outline bake of stroked labels: 24 additive copies in the stroke colour around the
// text, the text on top, then a sprite of the target's texture flipped upright.
TEST_F(RenderTextureTest, LabelBakedWithAnOutlineShowsUprightAndWider)
{
    engine::LabelTTF* label = engine::LabelTTF::create("T", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    const float stroke = 2.f;
    engine::Size size = label->getContentSize();
    int w = static_cast<int>(size.width + 2 * stroke), h = static_cast<int>(size.height + 2 * stroke);
    engine::RenderTexture* target = engine::RenderTexture::create(w, h);
    ASSERT_NE(target, nullptr);
    // Kept so that the white copy on top is drawn with the label's own blending, not added to the
    // red beneath it.
    engine::BlendFunc saved = label->getBlendFunc();
    label->setColor(engine::Color3B { 255, 0, 0 });
    label->setBlendFunc(engine::BlendFunc { GL_SRC_ALPHA, GL_ONE });
    label->setAnchorPoint(engine::Point(0.5f, 0.5f));
    target->begin();
    // 360 / 15 gives the 24 copies, and 0.017453292 is pi / 180. Angle 0 moves the label 2 pixels
    // up and angle 90 moves it 2 to the right; the added 2 * stroke in w and h makes room for
    // this.
    for (int angle = 0; angle < 360; angle += 15) {
        double radians = angle * 0.017453292;
        label->setPosition(engine::Point(static_cast<float>(w / 2.0 + std::sin(radians) * stroke),
            static_cast<float>(h / 2.0 + std::cos(radians) * stroke)));
        label->visit();
    }
    label->setColor(engine::Color3B { 255, 255, 255 });
    label->setBlendFunc(saved);
    label->setPosition(engine::Point(static_cast<float>(w) / 2.f, static_cast<float>(h) / 2.f));
    label->visit();

    target->end();
    target->getTexture()->setAliasTexParameters();

    engine::Sprite* baked = engine::Sprite::createWithTexture(target->getTexture());
    // A new sprite on the texture does not take over the flip of the target's own sprite, so it is
    // set again here.
    baked->setFlipY(true);
    baked->setAnchorPoint(engine::Point(0, 0));
    baked->setPosition(engine::Point(4, 4));
    m_gl.beginFrame();
    baked->visit();
    // Upright: the T's bar is near the top, so the top rows hold more ink than the bottom.
    int top = m_gl.countInk(4, 4 + h - 12, w, 6), bottom = m_gl.countInk(4, 4 + 6, w, 6);
    // Each strip is 6 rows high and starts 6 rows in from its edge, so the two mirror each other
    // and an upside-down T would swap the counts.
    EXPECT_GT(top, bottom + 10);
    // Red outline around white letters: both show.
    int red = 0, white = 0;
    engine::CapturedFrame frame = m_gl.read();
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        // Green separates the two: the outline has almost none, while white letters have it in
        // full.
        red += frame.pixels[i] > 200 && frame.pixels[i + 1] < 80;
        white += frame.pixels[i] > 200 && frame.pixels[i + 1] > 200;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(white, 20);
}

} // namespace
