#include "engine/scene/LayerGradient.h"

#include "support/HeadlessGL.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using engine::Color4B;
using testsupport::HeadlessGL;

// Channels within a couple of steps: the GPU interpolates at pixel centres.
::testing::AssertionResult near(const Color4B& got, const Color4B& want, int tolerance = 3)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance
        && std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), want (" << int(want.r)
        << ", " << int(want.g) << ", " << int(want.b) << ")";
}

// A 64 x 64 layer drawn over black; pixels sampled near its edges and at its middle.
TEST(LayerGradient, DirectionsColoursAndOpacitiesReachThePixels)
{
    HeadlessGL gl(64, 64);
    REQUIRE_GL(gl);
    const Color4B red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 };
    struct Case {
        const char* what;
        Color4B start, end;
        engine::Point vector;
        // Expected near the left, right, bottom and top edges' middles and at the centre.
        Color4B left, right, bottom, top, centre;
    };
    const Case cases[] = {
        { "default: top to bottom", red, blue, { 0, 0 }, { 128, 0, 128, 255 }, { 128, 0, 128, 255 }, blue,
            red, { 128, 0, 128, 255 } },
        { "left to right", red, blue, { 1, 0 }, red, blue, { 128, 0, 128, 255 }, { 128, 0, 128, 255 },
            { 128, 0, 128, 255 } },
        { "bottom to top, a longer vector", red, blue, { 0, 7 }, { 128, 0, 128, 255 }, { 128, 0, 128, 255 },
            red, blue, { 128, 0, 128, 255 } },
        // Over black, an end at opacity 0 shows black and half-way shows half the start.
        { "fading out to the right", { 255, 255, 255, 255 }, { 255, 255, 255, 0 }, { 1, 0 },
            { 255, 255, 255, 255 }, { 0, 0, 0, 255 }, { 128, 128, 128, 255 }, { 128, 128, 128, 255 },
            { 128, 128, 128, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gl.beginFrame();
        engine::LayerGradient* layer = engine::LayerGradient::create(c.start, c.end, c.vector);
        ASSERT_NE(layer, nullptr);
        layer->setContentSize(engine::Size(64, 64));
        layer->visit();
        EXPECT_TRUE(near(gl.pixel(0, 32), c.left, 6));
        EXPECT_TRUE(near(gl.pixel(63, 32), c.right, 6));
        EXPECT_TRUE(near(gl.pixel(32, 0), c.bottom, 6));
        EXPECT_TRUE(near(gl.pixel(32, 63), c.top, 6));
        EXPECT_TRUE(near(gl.pixel(32, 32), c.centre));
    }
}

// A diagonal runs corner to corner; the layer's own colour and opacity tint both ends,
// and changing the ends after creation redraws them.
TEST(LayerGradient, DiagonalTintAndLaterChanges)
{
    HeadlessGL gl(64, 64);
    REQUIRE_GL(gl);
    gl.beginFrame();
    engine::LayerGradient* layer
        = engine::LayerGradient::create({ 0, 255, 0, 255 }, { 0, 0, 0, 255 }, engine::Point(1, 1));
    layer->setContentSize(engine::Size(64, 64));
    layer->visit();
    EXPECT_TRUE(near(gl.pixel(0, 0), { 0, 251, 0, 255 }, 6)); // bottom-left: the start
    EXPECT_TRUE(near(gl.pixel(63, 63), { 0, 4, 0, 255 }, 6)); // top-right: the end
    EXPECT_TRUE(near(gl.pixel(0, 63), { 0, 128, 0, 255 }, 6)); // the other corners: half-way
    EXPECT_TRUE(near(gl.pixel(63, 0), { 0, 128, 0, 255 }, 6));

    gl.beginFrame();
    layer->setVector(engine::Point(1, 0));
    layer->setStartColor({ 255, 255, 255 });
    layer->setEndColor({ 255, 255, 255 });
    layer->setColor({ 255, 0, 0 }); // tint: only red passes
    layer->setOpacity(128);
    layer->visit();
    EXPECT_TRUE(near(gl.pixel(10, 32), { 128, 0, 0, 255 }));
    EXPECT_TRUE(near(gl.pixel(54, 32), { 128, 0, 0, 255 }));

    // An empty layer divides by no extent.
    layer->setContentSize(engine::Size(0, 0));
    EXPECT_EQ(layer->getSquareColors()[0].r, layer->getSquareColors()[3].r);
}

} // namespace
