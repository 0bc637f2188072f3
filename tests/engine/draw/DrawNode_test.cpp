/*
 * Draws shapes into a 64 x 64 headless surface and checks the resulting pixels, which covers the
 * drawing itself and not only the vertex data. SetUp begins a frame, a test builds nodes and calls
 * visit(), and m_gl reads pixels back. Pixel (x, y) spans x to x + 1, so a shape that ends at x =
 * 12 lights pixel 11 but not 12.
 */
#include "engine/draw/DrawNode.h"

#include "engine/draw/DrawPrimitives.h"
#include "engine/math/MatrixStack.h"
#include "engine/scene/LayerColor.h"
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;

const engine::Color4B kRed { 255, 0, 0, 255 }, kBlue { 0, 0, 255, 255 }, kBlack { 0, 0, 0, 255 };

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        m_gl.beginFrame();
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's pixels.
    HeadlessGL m_gl { 64, 64 };
};

TEST_F(DrawTest, PolygonFillsAndOutlinesWithTheFullBorderWidth)
{
    engine::DrawNode* node = engine::DrawNode::create();
    const engine::Point square[] = { { 10, 10 }, { 10, 40 }, { 40, 40 }, { 40, 10 } };
    node->drawPolygon(square, 4, { 1, 0, 0, 1 }, 4, { 0, 0, 1, 1 });
    node->visit();
    EXPECT_EQ(m_gl.pixel(25, 25), kRed);
    // A 4-point border centred on the edge x = 10 covers x 8..12.
    EXPECT_EQ(m_gl.pixel(8, 25), kBlue);
    EXPECT_EQ(m_gl.pixel(11, 25), kBlue);
    EXPECT_EQ(m_gl.pixel(12, 25), kRed);
    EXPECT_EQ(m_gl.pixel(7, 25), kBlack);
    EXPECT_EQ(m_gl.pixel(8, 8), kBlue); // corners are closed
}

TEST_F(DrawTest, TransparentFillDrawsOnlyTheOutline)
{
    engine::DrawNode* node = engine::DrawNode::create();
    const engine::Point box[] = { { 0, 0 }, { 0, 30 }, { 30, 30 }, { 30, 0 } };
    node->setPosition(engine::Point(10, 10));
    // The position shifts the box to 10..40, and a border of 2 covers 9..11 at its left edge. Its
    // grey is 0.2 * 255 = 51.
    node->drawPolygon(box, 4, { 0, 0, 0, 0 }, 2, { 0.2f, 0.2f, 0.2f, 1 });
    node->visit();
    EXPECT_EQ(m_gl.pixel(25, 25), kBlack);
    engine::Color4B edge = m_gl.pixel(10, 25);
    EXPECT_NEAR(edge.r, 51, 1);
    // This region lies inside the inner edge of the border, so any ink there would come from the
    // fill.
    EXPECT_EQ(m_gl.countInk(12, 12, 26, 26), 0);
}

TEST_F(DrawTest, DegeneratePolygonDrawsALineOfThatWidth)
{
    engine::DrawNode* node = engine::DrawNode::create();
    const engine::Point from { 10, 30 }, to { 50, 30 };
    // Goes to the far end and back, enclosing no area, so only the border can show.
    const engine::Point line[] = { from, to, to, from };
    node->drawPolygon(line, 4, { 0, 0, 0, 0 }, 6, { 1, 0, 0, 0.5f });
    node->visit();
    // Six pixels thick (y 27..32), and drawn once: half-transparent red stays half.
    int lit = 0;
    for (int y = 20; y < 40; ++y)
        lit += m_gl.pixel(30, y).r > 0;
    EXPECT_EQ(lit, 6);
    // 0.5 * 255 is about 128; drawing the line twice would blend to about 191.
    EXPECT_NEAR(m_gl.pixel(30, 30).r, 128, 2);
}

TEST_F(DrawTest, SegmentRadiusIsHalfTheThicknessAndClearForgetsShapes)
{
    engine::DrawNode* node = engine::DrawNode::create();
    // The third argument is a radius: 2 on either side of x = 5 covers 3..7, so pixel 6 is the
    // last one lit.
    node->drawSegment({ 5, 10 }, { 5, 50 }, 2, { 0, 0, 1, 1 });
    node->visit();
    EXPECT_EQ(m_gl.pixel(3, 30), kBlue);
    EXPECT_EQ(m_gl.pixel(6, 30), kBlue);
    EXPECT_EQ(m_gl.pixel(7, 30), kBlack);
    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
}

// Draws a line in its own coordinates, as a lattice's draw override does.
class LineNode : public engine::Node {
public:
    void draw() override
    {
        engine::draw::setDrawColor4B(41, 23, 21, 150);
        // y = 0.5 is the middle of a pixel row. With the node at (5, 10) the line runs from x = 5
        // to 25 through row 10.
        engine::draw::drawLine({ 0, 0.5f }, { 20, 0.5f });
    }
};

TEST_F(DrawTest, PrimitivesDrawInTheCurrentNodeSpaceWithTheDrawColour)
{
    auto* node = new LineNode();
    node->autorelease();
    node->setPosition(engine::Point(5, 10));
    node->visit();
    engine::Color4B p = m_gl.pixel(10, 10);
    // (41, 23, 21) at alpha 150/255 over black.
    EXPECT_NEAR(p.r, 24, 2);
    EXPECT_NEAR(p.g, 14, 2);
    EXPECT_EQ(m_gl.pixel(10, 12), kBlack);
    EXPECT_EQ(m_gl.pixel(3, 10), kBlack);
    engine::Color4F c = engine::draw::getDrawColor();
    EXPECT_NEAR(c.a, 150 / 255.f, 1e-6f);
    // The draw colour outlasts the visit, as the check above shows, so it is reset before other
    // tests draw.
    engine::draw::resetPrimitiveState();
}

TEST_F(DrawTest, ColourLayerFillsItsRectangleWithItsBlendFunction)
{
    engine::LayerColor* layer = engine::LayerColor::create({ 0, 0, 255, 255 }, 20, 10);
    layer->setPosition(engine::Point(4, 6));
    layer->visit();
    EXPECT_EQ(m_gl.pixel(4, 6), kBlue);
    // 20 x 10 at (4, 6) spans x 4..24 and y 6..16, which makes (23, 15) the last pixel inside.
    EXPECT_EQ(m_gl.pixel(23, 15), kBlue);
    EXPECT_EQ(m_gl.pixel(24, 15), kBlack);
    EXPECT_EQ(m_gl.pixel(23, 16), kBlack);

    // Half-opaque red blends over the blue with the default (source alpha, 1 - source alpha).
    engine::LayerColor* over = engine::LayerColor::create({ 255, 0, 0, 128 }, 10, 10);
    over->setPosition(engine::Point(4, 6));
    over->visit();
    engine::Color4B mixed = m_gl.pixel(5, 7);
    // Alpha 128 / 255 is about 0.502, so red gets 128 and the blue beneath keeps 255 * 0.498,
    // about 127.
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);

    // An additive layer adds instead.
    engine::LayerColor* add = engine::LayerColor::create({ 255, 0, 0, 255 }, 4, 4);
    add->setBlendFunc(engine::BlendFunc { GL_ONE, GL_ONE });
    // Clear of the red layer, which ends at x = 14, so the pixel checked has pure blue beneath it.
    add->setPosition(engine::Point(20, 6));
    add->visit();
    EXPECT_EQ(m_gl.pixel(21, 7), (engine::Color4B { 255, 0, 255, 255 }));
}

} // namespace
