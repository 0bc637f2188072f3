/*
 * Draws a progress timer over a solid white 40 x 20 image and checks how much of it is lit at
 * given percentages, as a bar and as a radial sweep. The fixture opens a headless surface, writes
 * the image and loads it as a sprite; a test then builds a timer from that sprite and passes it to
 * inkAt, which places, draws and counts. The drawn frame stays in the surface, so pixel checks
 * after inkAt read the percentage drawn last. Pixel y counts up from the bottom.
 */
#include "engine/sprite/ProgressTimer.h"

#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

const engine::Color4B kWhite { 255, 255, 255, 255 };

class ProgressTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("bar.png"), 40, 20, kWhite));
        m_sprite = engine::Sprite::create(m_dir.file("bar.png"));
        ASSERT_NE(m_sprite, nullptr);
    }
    void TearDown() override { engine::TextureCache::getInstance().removeAllTextures(); }

    // Draws the timer with its lower-left corner at (4, 4) and counts the lit pixels.
    int inkAt(engine::ProgressTimer* timer)
    {
        timer->setAnchorPoint(engine::Point(0, 0));
        timer->setPosition(engine::Point(4, 4));
        m_gl.beginFrame();
        timer->visit();
        return m_gl.countInk(0, 0, 48, 32);
    }

    HeadlessGL m_gl { 48, 32 };
    TempFolder m_dir;
    engine::Sprite* m_sprite = nullptr;
};

// The image covers x 4..43 and y 4..23. At 25 percent the bar is 40 * 0.25 = 10 columns wide, 10 *
// 20 = 200 pixels; 150 percent must light no more than 100 does.
TEST_F(ProgressTimerTest, HorizontalBarGrowsFromTheLeftEdge)
{
    engine::ProgressTimer* timer = engine::ProgressTimer::create(m_sprite);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getContentSize(), engine::Size(40, 20));
    timer->setType(engine::ProgressTimer::Type::Bar);
    timer->setMidpoint(engine::Point(0, 0));
    timer->setBarChangeRate(engine::Point(1, 0));
    struct {
        float percentage;
        int ink;
    } cases[] = { { 0, 0 }, { 25, 10 * 20 }, { 50, 20 * 20 }, { 100, 40 * 20 }, { 150, 40 * 20 } };
    for (const auto& c : cases) {
        timer->setPercentage(c.percentage);
        EXPECT_EQ(inkAt(timer), c.ink) << c.percentage;
    }
    // The loop ended on a full bar, so 25 percent is drawn again: columns 4..13 are lit and 14 is
    // the first dark one.
    timer->setPercentage(25);
    inkAt(timer);
    EXPECT_EQ(m_gl.pixel(4, 10), kWhite);
    EXPECT_EQ(m_gl.pixel(13, 23), kWhite);
    EXPECT_EQ(m_gl.pixel(14, 10), (engine::Color4B { 0, 0, 0, 255 }));
}

TEST_F(ProgressTimerTest, BarFromTheMiddleGrowsBothWays)
{
    engine::ProgressTimer* timer = engine::ProgressTimer::create(m_sprite);
    timer->setType(engine::ProgressTimer::Type::Bar);
    timer->setMidpoint(engine::Point(0.5f, 0.5f));
    timer->setBarChangeRate(engine::Point(1, 0));
    timer->setPercentage(50);
    EXPECT_EQ(inkAt(timer), 20 * 20);
    EXPECT_EQ(m_gl.pixel(14, 10), kWhite); // x 14..34
    EXPECT_EQ(m_gl.pixel(13, 10), (engine::Color4B { 0, 0, 0, 255 }));
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelve)
{
    engine::ProgressTimer* timer = engine::ProgressTimer::create(m_sprite);
    timer->setType(engine::ProgressTimer::Type::Radial);
    timer->setPercentage(25); // the top-right quarter of the image
    int quarter = inkAt(timer);
    // A quarter of 800 is 200; the tolerance leaves room for pixels on the edges of the slice.
    EXPECT_NEAR(quarter, 40 * 20 / 4, 12);
    EXPECT_EQ(m_gl.pixel(40, 20), kWhite); // top right
    EXPECT_EQ(m_gl.pixel(8, 20), (engine::Color4B { 0, 0, 0, 255 })); // top left stays dark
    EXPECT_EQ(m_gl.pixel(40, 6), (engine::Color4B { 0, 0, 0, 255 })); // bottom right too
    // Three quarters clockwise from twelve leave just the top-left quarter dark.
    timer->setPercentage(75);
    EXPECT_NEAR(inkAt(timer), 40 * 20 * 3 / 4, 20);
    EXPECT_EQ(m_gl.pixel(8, 6), kWhite);
    EXPECT_EQ(m_gl.pixel(8, 20), (engine::Color4B { 0, 0, 0, 255 }));
    timer->setPercentage(100);
    EXPECT_EQ(inkAt(timer), 40 * 20);
}

} // namespace
