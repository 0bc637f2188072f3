/*
 * Checks createMaskTexture and setLabelTTFStroke by the pixels they produce, first called from C++
 * and then through their Lua bindings. The fixture owns a headless GL context that every test here
 * draws in. The C++ tests read textures back and look at single pixels or count colours, while the
 * script tests check result types, argument errors and extreme stroke sizes.
 */
#include "host/UtilExt.h"

#include "engine/director/Director.h"
#include "engine/label/LabelTTF.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "host/LuaModuleState.h"
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::HeadlessGL;

class UtilExtRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked in SetUp, before a test body makes its first GL call.
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
    }
    HeadlessGL m_gl { 80, 60 };
};

} // namespace

TEST_F(UtilExtRender, MaskCoversTheWindowExceptTheClearRectangle)
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    engine::RenderTexture* mask = createMaskTexture(30, 15, engine::Point(10, 20));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getPosition().x, window.width / 2);
    EXPECT_EQ(mask->getPosition().y, window.height / 2);
    EXPECT_EQ(
        mask->getSprite()->getBlendFunc(), (engine::BlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA }));

    // The frame's size equals the window's size in points, so the probes below can use points as
    // pixel positions.
    const engine::CapturedFrame pixels = mask->readPixels();
    ASSERT_EQ(pixels.width, int(window.width));
    ASSERT_EQ(pixels.height, int(window.height));
    struct Probe {
        int x, y; // from the bottom left, in points
        bool clear;
    };
    // The clear rectangle starts at (10, 20) and is 30 by 15, so it covers x 10 to 39 and y 20 to
    // 34. The probes sit on both sides of these edges: (39, 34) is clear, while (40, 20) and (10,
    // 35) are not.
    const Probe probes[] = {
        { 10, 20, true },
        { 39, 34, true },
        { 25, 27, true },
        { 9, 20, false },
        { 40, 20, false },
        { 10, 19, false },
        { 10, 35, false },
        { 0, 0, false },
        { 79, 59, false },
        { 60, 10, false },
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // Rows are stored from the top while probes count from the bottom, so y is turned over: in
        // a frame 60 high, y = 20 is row 39.
        const std::uint8_t* rgba = pixels.at(p.x, pixels.height - 1 - p.y);
        // Colour is black inside and outside the rectangle; alpha alone tells the two apart.
        EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0);
        if (p.clear)
            EXPECT_EQ(rgba[3], 0);
        else
            EXPECT_NEAR(rgba[3], 128, 1);
    }
}

TEST_F(UtilExtRender, LabelStrokeIsBakedIntoTheTexture)
{
    engine::LabelTTF* label = engine::LabelTTF::create("Hoop", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    // Taken before the stroke is set, as the base for the growth checked below.
    const float plainWidth = label->getContentSize().width;

    setLabelTTFStroke(label, { 255, 0, 0 }, { 0, 0, 255 }, 2);
    EXPECT_EQ(label->getFontFillColor(), (engine::Color3B { 255, 0, 0 }));
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(label->getStrokeColor(), (engine::Color3B { 0, 0, 255 }));
    EXPECT_EQ(label->getStrokeSize(), 2);
    // Redrawn once: the size took the stroke, and both colours are in the pixels.
    EXPECT_FLOAT_EQ(label->getContentSize().width, plainWidth + 4);

    engine::Texture2D* texture = label->getTexture();
    ASSERT_NE(texture, nullptr);
    const std::vector<unsigned char> pixels
        = testsupport::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    int red = 0;
    int blue = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Leaves out soft edges and empty background, where the colour says little about fill or
        // stroke.
        if (pixels[i + 3] < 200)
            continue;
        // Each comparison adds 0 or 1. Red counts the fill and blue the stroke; blended pixels
        // between them match neither.
        red += pixels[i] > 200 && pixels[i + 2] < 60;
        blue += pixels[i + 2] > 200 && pixels[i] < 60;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);

    setLabelTTFStroke(nullptr, {}, {}, 1); // nothing to do, and no crash
}

TEST_F(UtilExtRender, ScriptsGetTheMaskAsARenderTexture)
{
    hosttest::LuaModuleState lua;
    // tolua.type gives the name the class is bound under, so the script receives a usable object
    // and not a bare pointer.
    EXPECT_EQ(lua.run("return tolua.type(createMaskTexture(20, 10, Point(5, 5)))"), "RenderTexture");
    // The position is left out here, and the binding must raise an error rather than assume one.
    EXPECT_NE(lua.error("createMaskTexture(20, 10)").find("error in function 'createMaskTexture'."),
        std::string::npos);
}

TEST_F(UtilExtRender, ScriptsStrokeATrueTypeLabel)
{
    hosttest::LuaModuleState lua;
    // The flag and the colour are joined without a separator, hence "true255,0,0".
    EXPECT_EQ(lua.run("local l = LabelTTF:create('Hoop', 'DejaVu Sans', 20)"
                      " setLabelTTFStroke(l, Color3B(255, 0, 0), Color3B(0, 0, 255), 1.5)"
                      " local c = l:getFontFillColor()"
                      " return tostring(l:isStrokeEnabled()) .. c.r .. ',' .. c.g .. ',' .. c.b"),
        "true255,0,0");
    // tolua++ passes nil as a null label; that must do nothing.
    EXPECT_EQ(lua.run("setLabelTTFStroke(nil, Color3B(1, 2, 3), Color3B(1, 2, 3), 1) return 'ok'"), "ok");
    // Hostile sizes from a script: cut to the widest stroke (64 points a side), or refused
    // as not a number.
    const int plainWidth
        = static_cast<int>(engine::LabelTTF::create("Hi", "DejaVu Sans", 20)->getContentSize().width);
    // The size 1e6 is cut to 64, which adds 64 on both sides, so 128. The second call passes 0/0,
    // which is not a number; it is refused and the width stays at plain plus 128.
    EXPECT_EQ(lua.run("local l = LabelTTF:create('Hi', 'DejaVu Sans', 20)"
                      " setLabelTTFStroke(l, Color3B(255, 0, 0), Color3B(0, 0, 255), 1e6)"
                      " local huge = l:getContentSize().width"
                      " setLabelTTFStroke(l, Color3B(255, 0, 0), Color3B(0, 0, 255), 0/0)"
                      " return huge .. ',' .. l:getContentSize().width"),
        std::to_string(plainWidth + 128) + "," + std::to_string(plainWidth + 128));
}
