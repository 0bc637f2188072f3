/*
 * Draws solid layers through nested scissor clips on a headless surface, then checks both the
 * rectangle the view reports and the pixels that came out. Clips nest like a stack: a begin inside
 * another narrows the region to what both share, and its end puts the enclosing rectangle back, so
 * ends come in the reverse order of begins.
 */
#include "engine/renderer/ScissorClip.h"

#include "engine/renderer/GLView.h"
#include "engine/scene/LayerColor.h"
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;

TEST(ScissorClip, NestedClipsIntersectAndRestoreTheEnclosingOne)
{
    HeadlessGL gl(64, 96);
    REQUIRE_GL(gl);
    engine::GLView* view = gl.view();
    view->setDesignResolutionSize(32, 32, engine::ResolutionPolicy::ShowAll); // 2 px per point, bars of 16 px
    gl.beginFrame();
    engine::LayerColor* fill = engine::LayerColor::create({ 255, 0, 0, 255 }, 32, 32);
    engine::LayerColor* wash = engine::LayerColor::create({ 0, 0, 255, 255 }, 32, 32);

    engine::ScissorClip outer, inner;
    outer.begin(engine::Rect(4, 4, 20, 20));
    EXPECT_FALSE(outer.hasParent());
    EXPECT_TRUE(view->isScissorEnabled());
    inner.begin(engine::Rect(14, 14, 20, 20)); // reaches outside the outer clip
    EXPECT_TRUE(inner.hasParent());
    // The outer clip spans 4 to 24 on each axis and the inner asks for 14 to 34, so the shared
    // part runs from 14 to 24, 10 points a side.
    EXPECT_EQ(view->getScissorRect(), engine::Rect(14, 14, 10, 10));
    fill->visit();
    inner.end();
    EXPECT_EQ(view->getScissorRect(), engine::Rect(4, 4, 20, 20));
    EXPECT_TRUE(view->isScissorEnabled());
    outer.end();
    EXPECT_FALSE(view->isScissorEnabled());
    // Now unclipped: a wash over the lower-left 2 x 2 points shows everywhere it goes.
    wash->setContentSize(engine::Size(2, 2));
    wash->visit();

    const engine::Color4B red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, black { 0, 0, 0, 255 };
    // Turns design points into frame pixels: two pixels a point, plus the 16-pixel lower bar. So
    // 23.5 across gives pixel 47, the last one inside the clip, and 24.5 gives 49, past its edge
    // at 48.
    auto at
        = [&](float x, float y) { return gl.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2) + 16); };
    EXPECT_EQ(at(15, 15), red);
    EXPECT_EQ(at(23.5f, 23.5f), red);
    EXPECT_EQ(at(24.5f, 20), black); // outside the outer clip
    EXPECT_EQ(at(13.5f, 20), black); // outside the inner clip
    EXPECT_EQ(at(1, 1), blue);
}

TEST(ScissorClip, DisjointRectanglesClipEverything)
{
    HeadlessGL gl(32, 32);
    REQUIRE_GL(gl);
    gl.beginFrame();
    engine::ScissorClip outer, inner;
    outer.begin(engine::Rect(0, 0, 8, 8));
    inner.begin(engine::Rect(16, 16, 8, 8));
    engine::LayerColor::create({ 255, 255, 255, 255 }, 32, 32)->visit();
    inner.end();
    outer.end();
    EXPECT_EQ(gl.countInk(0, 0, 32, 32), 0);
    // Subtracting the edges would give 8 - 16 = -8 here; the size has to come out as zero instead.
    EXPECT_EQ(engine::ScissorClip::intersection(engine::Rect(0, 0, 8, 8), engine::Rect(16, 16, 8, 8)).size,
        engine::Size(0, 0));
}

} // namespace
