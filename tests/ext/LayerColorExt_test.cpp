// The radar layer and the line node drawn headless, with pixels read back, and their
// script surface.
#include "ext/support/WidgetWorld.h"

#include "ext/ExtDrawNode.h"
#include "ext/LayerColorExt.h"

#include "engine/draw/DrawNode.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using engine::Color4B;
using testsupport::HeadlessGL;

class DrawingWidgets : public widgettest::WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        REQUIRE_GL(m_gl);
    }
    HeadlessGL m_gl { 200, 200 };
};

TEST_F(DrawingWidgets, RadarIsSquareWithItsCornersOnTheSpokes)
{
    LayerColorExt* layer = LayerColorExt::create(Color4B { 10, 20, 30, 255 }, 200, 100);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize().width, 200.f);
    EXPECT_EQ(layer->getContentSize().height, 200.f);
    const engine::Point* v = layer->getVertices();
    EXPECT_NEAR(v[0].x, 41.22f, 0.01f);
    EXPECT_NEAR(v[0].y, 19.10f, 0.01f);
    EXPECT_NEAR(v[1].x, 158.78f, 0.01f);
    EXPECT_NEAR(v[2].x, 4.90f, 0.01f);
    EXPECT_NEAR(v[3].y, 130.90f, 0.01f);
    EXPECT_EQ(v[4].x, 100.f);
    EXPECT_EQ(v[4].y, 200.f);
    EXPECT_EQ(v[5].x, 100.f);
    EXPECT_EQ(v[5].y, 100.f);
    // Half the spoke for corner 4 only.
    layer->setPercentage(1, 1, 1, 1, 0.5f);
    EXPECT_EQ(layer->getVertices()[4].y, 150.f);
    EXPECT_NEAR(layer->getVertices()[0].x, 41.22f, 0.01f);
    layer->changeWidthAndHeight(60, 80);
    EXPECT_EQ(layer->getContentSize().width, 80.f);
    EXPECT_EQ(layer->getVertices()[4].y, 60.f);
}

TEST_F(DrawingWidgets, RadarCornerColoursBlendToWhite)
{
    LayerColorExt* layer = LayerColorExt::create(Color4B { 0, 0, 0, 255 }, 200, 200);
    ASSERT_NE(layer, nullptr);
    m_gl.beginFrame();
    layer->visit();
    struct Probe {
        const char* name;
        int x, y;
        bool r, g, b; // which channels are strong (> 150); the others weak (< 110)
    };
    const Probe probes[] = {
        { "corner 0 blue", 44, 24, false, false, true },
        { "corner 1 red", 155, 24, true, false, false },
        { "corner 2 green", 12, 130, false, true, false },
        { "corner 3 purple", 188, 130, true, false, true },
        { "corner 4 yellow", 100, 192, true, true, false },
        { "centre white", 100, 100, true, true, true },
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const Color4B c = m_gl.pixel(p.x, p.y);
        EXPECT_EQ(c.r > 150, p.r) << int(c.r);
        EXPECT_EQ(c.g > 150, p.g) << int(c.g);
        EXPECT_EQ(c.b > 150, p.b) << int(c.b);
        if (!p.r) {
            EXPECT_LT(c.r, 110);
        }
        if (!p.g) {
            EXPECT_LT(c.g, 110);
        }
        if (!p.b) {
            EXPECT_LT(c.b, 110);
        }
    }
    // Outside the pentagon nothing is drawn.
    EXPECT_EQ(m_gl.countInk(0, 0, 20, 20), 0);
    EXPECT_EQ(m_gl.countInk(180, 180, 20, 20), 0);

    // The stored colour does not reach the drawing.
    const Color4B before = m_gl.pixel(140, 150);
    layer->setColor(engine::Color3B { 255, 0, 0 });
    EXPECT_EQ(layer->getColor().r, 255);
    m_gl.beginFrame();
    layer->visit();
    const Color4B after = m_gl.pixel(140, 150);
    EXPECT_EQ(before.r, after.r);
    EXPECT_EQ(before.g, after.g);
    EXPECT_EQ(before.b, after.b);

    // All percentages 0: the shape collapses to the centre.
    layer->setPercentage(0, 0, 0, 0, 0);
    m_gl.beginFrame();
    layer->visit();
    EXPECT_EQ(m_gl.countInk(0, 0, 200, 200), 0);
}

TEST_F(DrawingWidgets, RadarOpacityBlendsEveryWedgeOnce)
{
    LayerColorExt* layer = LayerColorExt::create(Color4B { 0, 0, 0, 255 }, 200, 200);
    ASSERT_NE(layer, nullptr);
    layer->setOpacity(128);
    EXPECT_EQ(layer->getOpacity(), 128);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(layer->getVertexColors()[i].a, 128.f / 255.f);
    m_gl.beginFrame();
    layer->visit();
    // Just off the centre in each wedge the colour is nearly white at half strength; a
    // wedge drawn twice would show about three quarters.
    const int probes[][2] = { { 100, 96 }, { 104, 101 }, { 102, 104 }, { 98, 104 }, { 96, 101 } };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const Color4B c = m_gl.pixel(p[0], p[1]);
        EXPECT_NEAR(c.r, 128, 12);
        EXPECT_NEAR(c.g, 128, 12);
        EXPECT_NEAR(c.b, 128, 12);
    }
}

TEST_F(DrawingWidgets, RadarScriptSurface)
{
    EXPECT_EQ(
        run("local l = LayerColorExt:create(Color4B(1, 2, 3, 4), 200, 100)\n"
            "local s = l:getContentSize()\n"
            "return s.width, s.height, l:getOpacity(), l:isOpacityModifyRGB(), l.__BlendProtocol__ ~= nil"),
        "200|200|4|false|true");
    EXPECT_EQ(run("local w = Director:getInstance():getWinSize()\n"
                  "local side = math.max(w.width, w.height)\n"
                  "local a, b, c = LayerColorExt:node(), LayerColorExt:create(), "
                  "LayerColorExt:layerWithColor(Color4B(0, 0, 0, 9))\n"
                  "return a:getContentSize().width == side, b:getContentSize().height == side,\n"
                  "  c:getOpacity(), LayerColorExt:layerWithColor(Color4B(0, 0, 0, 1), 10, "
                  "30):getContentSize().width"),
        "true|true|9|30");
    EXPECT_EQ(run("local l = LayerColorExt:create(Color4B(0, 0, 0, 255), 100, 100)\n"
                  "l:changeWidth(40) local a = l:getContentSize().width\n"
                  "l:setPercentage(0.5, 0.5, 0.5, 0.5, 0.5) l:setOpacityModifyRGB(true)\n"
                  "return a, l:isOpacityModifyRGB()"),
        "100|false");
}

TEST_F(DrawingWidgets, DrawNodeRulesSplitIntoEqualBands)
{
    ExtDrawNode* none = ExtDrawNode::create(engine::Size(120, 90), 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getDrawNode()->getVertexCount(), 0u);
    none->setPosition(engine::Point(40, 40));
    m_gl.beginFrame();
    none->visit();
    EXPECT_EQ(m_gl.countInk(0, 0, 200, 200), 0);

    ExtDrawNode* four = ExtDrawNode::create(engine::Size(120, 90), 4);
    ASSERT_NE(four, nullptr);
    four->setPosition(engine::Point(40, 40));
    m_gl.beginFrame();
    four->visit();
    // The outline's four edges, two points wide and centred on the rectangle's edges.
    for (const auto& edge : { std::array<int, 4> { 40, 100, 1, 1 }, std::array<int, 4> { 159, 100, 1, 1 },
             std::array<int, 4> { 100, 40, 1, 1 }, std::array<int, 4> { 100, 129, 1, 1 } })
        EXPECT_EQ(m_gl.countInk(edge[0], edge[1], edge[2], edge[3]), 1) << edge[0] << "," << edge[1];
    const Color4B grey = m_gl.pixel(40, 100);
    EXPECT_NEAR(grey.r, 51, 2);
    EXPECT_NEAR(grey.g, 51, 2);
    EXPECT_NEAR(grey.b, 51, 2);
    // Rules at one and two thirds of the height (y = 30 and 60 in the node).
    EXPECT_EQ(m_gl.countInk(50, 69, 100, 2), 200);
    EXPECT_EQ(m_gl.countInk(50, 99, 100, 2), 200);
    // Nothing inside the bands between them.
    EXPECT_EQ(m_gl.countInk(50, 45, 100, 20), 0);
    EXPECT_EQ(m_gl.countInk(50, 75, 100, 20), 0);
    EXPECT_EQ(m_gl.countInk(50, 105, 100, 20), 0);
}

TEST_F(DrawingWidgets, DrawNodeWithAHugeLineCountStaysBounded)
{
    // A script's count gone wrong (a saturated NaN, a huge number) makes a node with a
    // bounded number of rules at once, instead of filling memory for minutes.
    const std::size_t outline
        = ExtDrawNode::create(engine::Size(120, 90), 2)->getDrawNode()->getVertexCount();
    const std::size_t perRule
        = ExtDrawNode::create(engine::Size(120, 90), 3)->getDrawNode()->getVertexCount() - outline;
    ASSERT_GT(perRule, 0u);
    for (const int lines : { 100000, 2147483647 }) {
        ExtDrawNode* node = ExtDrawNode::create(engine::Size(120, 90), lines);
        ASSERT_NE(node, nullptr) << lines;
        EXPECT_LE(node->getDrawNode()->getVertexCount(), outline + 4096u * perRule) << lines;
        // Still rules all the way down: the bands are finer than a point, so the
        // rectangle is inked through.
        node->setPosition(engine::Point(40, 40));
        m_gl.beginFrame();
        node->visit();
        EXPECT_EQ(m_gl.countInk(50, 45, 100, 80), 8000) << lines;
    }
}

TEST_F(DrawingWidgets, DrawLineHasTheGivenWidth)
{
    ASSERT_EQ(run("n = ExtDrawNode:create(Size(200, 200), 0)\n"
                  "n:drawLine(Point(20, 100), Point(180, 100), 6, Color4F(1, 0, 0, 1))\n"
                  "n:drawLine(Point(100, 20), Point(100, 60), 1, Color4F(0, 1, 0, 1))"),
        "");
    lua_getglobal(L, "n");
    auto* node = static_cast<ExtDrawNode*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    ASSERT_NE(node, nullptr);
    m_gl.beginFrame();
    node->visit();
    // Six points thick: rows 97 to 102 inked, red.
    EXPECT_EQ(m_gl.countInk(60, 96, 1, 8), 6);
    EXPECT_EQ(m_gl.pixel(60, 97).r, 255);
    EXPECT_EQ(m_gl.pixel(60, 102).r, 255);
    EXPECT_EQ(m_gl.pixel(60, 103).r, 0);
    EXPECT_EQ(m_gl.countInk(96, 40, 8, 1), 1);
    EXPECT_EQ(std::max(m_gl.pixel(99, 40).g, m_gl.pixel(100, 40).g), 255);
}

} // namespace
