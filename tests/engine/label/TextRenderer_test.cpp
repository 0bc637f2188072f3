/*
 * Holds the text renderer to exact pixels and to its limits. Stroke dilation is compared with a
 * slow reference written out here, since both must agree byte for byte. The remaining tests feed
 * in sizes that are NaN, infinite, negative or enormous, and expect rendering to succeed with a
 * bitmap no larger than 2048 a side. The last one goes through a label, which needs a GL context
 * and logs what it does with a bad stroke size.
 */
#include "engine/label/TextRenderer.h"

#include "engine/label/LabelTTF.h"
#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The disc the stroke covers, pixel by pixel: every offset within the radius (with the
// half-pixel allowance that rounds its rim).
std::vector<std::uint8_t> dilateByHand(const std::vector<std::uint8_t>& in, int w, int h, float radius)
{
    std::vector<std::uint8_t> out(in.size(), 0);
    // Rounding up makes the square of offsets cover the whole disc; the distance test below then
    // trims it. Radius 0 leaves only the pixel itself.
    int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    // Neighbours outside the image count as empty. With radius 1 the diagonal
                    // offset (1, 1) has squared length 2, above 1.5, and is left out; with radius
                    // 1.5 the bound is 2.75 and it is in.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h
                        || static_cast<float>(dx * dx + dy * dy) > radius * radius + 0.5f)
                        continue;
                    auto& o = out[static_cast<std::size_t>(y * w + x)];
                    o = std::max(o, in[static_cast<std::size_t>(sy * w + sx)]);
                }
    return out;
}

TEST(TextRenderer, DilationIsTheMaxOverTheDisc)
{
    // The fixed seed gives the same dots on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const int w = 37, h = 23;
    // Radius 40 is larger than both sides of the 37 x 23 image, so the disc is clipped at all four
    // edges at once.
    for (float radius : { 0.f, 0.5f, 1.f, 1.5f, 2.f, 3.7f, 6.f, 12.5f, 40.f }) {
        SCOPED_TRACE(radius);
        std::vector<std::uint8_t> in(static_cast<std::size_t>(w * h), 0);
        // Sparse dots of every coverage value, and a solid run, so shape and values show.
        for (int i = 0; i < 12; ++i)
            in[random() % in.size()] = static_cast<std::uint8_t>(random() % 256);
        for (int x = 5; x < 9; ++x)
            in[static_cast<std::size_t>(11 * w + x)] = 255;
        EXPECT_EQ(engine::dilateCoverage(in, w, h, radius), dilateByHand(in, w, h, radius));
    }
}

TEST(TextRenderer, StrokeSizesAreBoundedAndNaNDrawsNone)
{
    struct Case {
        float size;
        float drawn;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite sizes above the limit are cut to it, but infinity draws no stroke at all, just like
    // NaN and negative sizes.
    const Case cases[] = { { 3.f, 3.f }, { 300.f, engine::kMaxStrokeSize }, { 1e9f, engine::kMaxStrokeSize },
        { inf, 0.f }, { nan, 0.f }, { -5.f, 0.f }, { 0.f, 0.f } };
    engine::TextStyle reference;
    reference.fontName = "DejaVu Sans";
    reference.fontSize = 20;
    reference.stroke = true;
    reference.strokeSize = engine::kMaxStrokeSize;
    engine::RenderedText widest;
    ASSERT_TRUE(engine::renderText("Hi", reference, widest));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        engine::TextStyle style = reference;
        style.strokeSize = c.size;
        EXPECT_EQ(engine::clampedStrokeSize(style), c.drawn);
        engine::RenderedText text;
        ASSERT_TRUE(engine::renderText("Hi", style, text));
        // A size cut to the limit must give the very bitmap of a stroke set to the limit, not
        // merely a similar width.
        if (c.drawn == engine::kMaxStrokeSize) {
            EXPECT_EQ(text.width, widest.width);
            EXPECT_EQ(text.rgba, widest.rgba);
        }
        EXPECT_LE(text.width, 2048);
    }
}

// Sizes whose products overflow 32 bits: many lines of huge text, huge scale factors.
TEST(TextRenderer, HugeTextIsCutWithoutOverflow)
{
    engine::TextStyle style;
    style.fontName = "DejaVu Sans";
    style.fontSize = 10000;
    // The two x's end up 300,000 lines apart. At about 10,000 pixels a line that is some
    // 3,000,000,000 pixels, past the 32-bit signed maximum of 2,147,483,647.
    std::string lines(300000, '\n');
    lines += "x";
    engine::RenderedText text;
    ASSERT_TRUE(engine::renderText("x" + lines, style, text));
    EXPECT_EQ(text.height, 2048);
    EXPECT_LE(text.width, 2048);

    // Size times scale is 1e60 here, which a float can only hold as infinity.
    style.fontSize = 1e30f;
    style.pixelsPerPoint = 1e30f;
    style.dimensions = engine::Size(1e30f, 1e30f);
    ASSERT_TRUE(engine::renderText("xy", style, text));
    EXPECT_EQ(text.width, 2048);
    EXPECT_EQ(text.height, 2048);
}

TEST(TextRenderer, LabelStrokeRefusesNaNAndCutsHugeSizes)
{
    testsupport::HeadlessGL gl { 16, 16 };
    if (!gl.ok())
        GTEST_SKIP() << "no headless OpenGL ES 2 context";
    engine::LabelTTF* label = engine::LabelTTF::create("Hi", "DejaVu Sans", 20);
    ASSERT_NE(label, nullptr);
    testsupport::LogCapture logs;
    label->enableStroke(engine::Color3B { 255, 0, 0 }, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(logs.contains("LabelTTF: stroke size nan refused"));
    EXPECT_FALSE(label->isStrokeEnabled());
    // Unlike NaN, which leaves the stroke off, an oversized value still turns it on, at the limit.
    label->enableStroke(engine::Color3B { 255, 0, 0 }, 300);
    EXPECT_TRUE(logs.contains("LabelTTF: stroke size 300 cut to 64"));
    EXPECT_EQ(label->getStrokeSize(), engine::kMaxStrokeSize);
    EXPECT_TRUE(label->isStrokeEnabled());
}

} // namespace
