/*
 * Tests TrueType labels by the sizes they report and by how much ink they leave where in a small
 * headless frame, instead of comparing exact images. The fixture begins a frame before the test
 * body; drawAt then puts a label's lower-left corner at a known point, and the pixel helpers look
 * at the result. A test that draws a second picture to measure begins a new frame first, or the
 * earlier ink would count too. Results depend on the fonts installed, so most limits are loose.
 */
#include "engine/label/LabelTTF.h"

#include "engine/label/FontLookup.h"
#include "engine/renderer/Texture2D.h"
#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;

class LabelTTFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        m_gl.beginFrame();
    }

    // Draws the label with its lower-left corner at (x, y).
    void drawAt(engine::LabelTTF* label, float x, float y)
    {
        // With the anchor at zero the position is the corner itself, so the label covers x to x +
        // width and y to y + height.
        label->setAnchorPoint(engine::Point(0, 0));
        label->setPosition(engine::Point(x, y));
        label->visit();
    }

    // The horizontal extent of lit pixels in a rectangle: {first, last} column, or {-1, -1}.
    std::pair<int, int> inkColumns(int x, int y, int w, int h)
    {
        int first = -1, last = -1;
        // Looks at strips one pixel wide from left to right. The first lit strip sets first once
        // and each lit strip overwrites last, so both ends are inclusive: ink in columns 22 to 25
        // gives {22, 25}, even with gaps between.
        for (int cx = x; cx < x + w; ++cx)
            if (m_gl.countInk(cx, y, 1, h) > 0) {
                if (first < 0)
                    first = cx;
                last = cx;
            }
        return { first, last };
    }

    HeadlessGL m_gl { 160, 64 };
};

TEST_F(LabelTTFTest, FontNamesResolveToInstalledFaces)
{
    for (const char* name : { "Arial-BoldMT", "DejaVu Sans", "Helvetica", "" })
        EXPECT_TRUE(engine::findFontFace(name).valid()) << name;
    EXPECT_TRUE(engine::findCjkFallbackFace().valid());
    // A path with no file behind it must stay invalid and not be replaced by another face; the
    // next test expects a null label for the same path.
    EXPECT_FALSE(engine::findFontFace("fonts/missing.ttf").valid());
}

TEST_F(LabelTTFTest, MissingFontFileGivesNullAndNamesIt)
{
    testsupport::LogCapture logs;
    EXPECT_EQ(engine::LabelTTF::create("x", "fonts/missing.ttf", 12), nullptr);
    EXPECT_TRUE(logs.contains("LabelTTF: cannot find font fonts/missing.ttf"));
}

TEST_F(LabelTTFTest, DrawsTextAndKeepsItsProperties)
{
    engine::LabelTTF* label = engine::LabelTTF::create("00:00:00", "Arial-BoldMT", 12);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "00:00:00");
    EXPECT_EQ(label->getFontName(), "Arial-BoldMT");
    EXPECT_FLOAT_EQ(label->getFontSize(), 12.f);
    EXPECT_EQ(label->getDimensions(), engine::Size());
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
    engine::Size size = label->getContentSize();
    EXPECT_GT(size.width, 30.f);
    EXPECT_GT(size.height, 10.f);
    drawAt(label, 4, 4);
    EXPECT_GT(m_gl.countInk(4, 4, static_cast<int>(size.width), static_cast<int>(size.height)), 20);
    // The label ends at 4 + width, so this strip starts 2 pixels beyond it and shows that nothing
    // spills out to the right.
    EXPECT_EQ(m_gl.countInk(static_cast<int>(size.width) + 6, 0, 40, 64), 0);

    // The texture follows the text; the same text does not render again.
    label->setString("00:00:00:00");
    EXPECT_GT(label->getContentSize().width, size.width);
    // Asking for the texture renders pending text, so the pointer is taken once the longer text
    // has settled.
    engine::Texture2D* texture = label->getTexture();
    label->setString("00:00:00:00");
    EXPECT_EQ(label->getTexture(), texture);
}

TEST_F(LabelTTFTest, ChineseTextDrawsInkThroughTheFallbackFace)
{
    // DejaVu Sans has no Chinese glyphs; they come from the CJK face.
    engine::LabelTTF* label = engine::LabelTTF::create("01天01小时", "DejaVu Sans", 20);
    ASSERT_NE(label, nullptr);
    // Both strings hold the same four digits, so subtracting the widths leaves the three Chinese
    // glyphs: about 60 at size 20, against a limit of 48.
    engine::LabelTTF* digits = engine::LabelTTF::create("0101", "DejaVu Sans", 20);
    ASSERT_NE(digits, nullptr);
    // Three wide glyphs: roughly a font size each.
    EXPECT_GT(label->getContentSize().width - digits->getContentSize().width, 3 * 16.f);
    drawAt(label, 0, 10);
    engine::LabelTTF* day = engine::LabelTTF::create("天", "Arial-BoldMT", 20);
    ASSERT_NE(day, nullptr);
    // The count below is meant for a single glyph, so the mixed text is cleared away first.
    m_gl.beginFrame();
    drawAt(day, 0, 10);
    EXPECT_GT(m_gl.countInk(0, 10, 24, 30), 40);
}

TEST_F(LabelTTFTest, StrokeWidensTheLabelAndSurroundsTheGlyphs)
{
    engine::LabelTTF* label = engine::LabelTTF::create("I", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    engine::Size plain = label->getContentSize();
    drawAt(label, 20, 10);
    auto plainInk = inkColumns(0, 0, 160, 64);

    label->enableStroke(engine::Color3B { 255, 0, 0 }, 3);
    EXPECT_TRUE(label->isStrokeEnabled());
    EXPECT_EQ(label->getStrokeColor(), (engine::Color3B { 255, 0, 0 }));
    EXPECT_FLOAT_EQ(label->getStrokeSize(), 3.f);
    // A stroke of 3 is added on both sides of each axis, hence 6.
    EXPECT_FLOAT_EQ(label->getContentSize().width, plain.width + 6);
    EXPECT_FLOAT_EQ(label->getContentSize().height, plain.height + 6);
    // The border takes 3 pixels at the left and bottom, so the corner moves from (20, 10) to (17,
    // 7).
    m_gl.beginFrame();
    drawAt(label, 17, 7); // the glyphs land where they were
    auto strokedInk = inkColumns(0, 0, 160, 64);
    // Only 2 of the 3 stroke pixels are demanded on each side, which leaves one for soft edges.
    EXPECT_LE(strokedInk.first, plainInk.first - 2);
    EXPECT_GE(strokedInk.second, plainInk.second + 2);
    // Just left of the stem is the red stroke; the stem itself stays white.
    engine::Color4B edge = m_gl.pixel(strokedInk.first + 1, 20);
    EXPECT_GT(edge.r, 200);
    EXPECT_LT(edge.g, 60);
    // Columns 23 to 26 would give 24, still inside the stem. White and the red stroke share a full
    // red channel, so green is what tells them apart.
    int mid = (plainInk.first + plainInk.second) / 2;
    EXPECT_GT(m_gl.pixel(mid, 20).g, 200);
}

TEST_F(LabelTTFTest, FillColourWaitsForTheNextRender)
{
    engine::LabelTTF* label = engine::LabelTTF::create("I", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    // No render has happened yet, but the first draw is still expected in white: a fill set this
    // way must not slip into the render already pending.
    label->setFontFillColor(engine::Color3B { 0, 0, 255 });
    drawAt(label, 10, 10);
    auto ink = inkColumns(0, 0, 160, 64);
    int mid = (ink.first + ink.second) / 2;
    EXPECT_GT(m_gl.pixel(mid, 20).g, 200); // still white: not rendered yet
    label->enableStroke(engine::Color3B { 0, 0, 0 }, 1); // renders, with the new fill
    m_gl.beginFrame();
    // Shifted by the stroke of 1, so that column mid still crosses the stem.
    drawAt(label, 9, 9);
    engine::Color4B stem = m_gl.pixel(mid, 20);
    EXPECT_GT(stem.b, 200);
    EXPECT_LT(stem.g, 40);
}

// The maximum bounds are exclusive and y grows upwards, so the Top case has the larger y values.
struct AlignCase {
    const char* name;
    engine::TextHAlignment h;
    engine::TextVAlignment v;
    int minX, maxX; // where the ink must lie, in the 120 x 40 box at (10, 10)
    int minY, maxY;
};

class LabelAlignment : public LabelTTFTest, public ::testing::WithParamInterface<AlignCase> { };

TEST_P(LabelAlignment, InkSitsWhereTheAlignmentSays)
{
    const AlignCase& c = GetParam();
    engine::LabelTTF* label
        = engine::LabelTTF::create("ab", "DejaVu Sans", 14, engine::Size(120, 40), c.h, c.v);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size(120, 40));
    drawAt(label, 10, 10);
    int total = m_gl.countInk(10, 10, 120, 40);
    // Without this, a label that drew nothing would pass the next check as 0 == 0.
    ASSERT_GT(total, 10);
    // Equal counts mean that no ink in the box lies outside the expected part.
    EXPECT_EQ(m_gl.countInk(c.minX, c.minY, c.maxX - c.minX, c.maxY - c.minY), total);
}

// The box spans x 10..130 and y 10..50. RightBottom therefore takes the last 30 columns and lowest
// 20 rows, and CenterCenter a 30 x 20 area around the middle, (70, 30).
const AlignCase kAlignments[] = {
    { "LeftTop", engine::TextHAlignment::Left, engine::TextVAlignment::Top, 10, 40, 30, 50 },
    { "RightBottom", engine::TextHAlignment::Right, engine::TextVAlignment::Bottom, 100, 130, 10, 30 },
    { "CenterCenter", engine::TextHAlignment::Center, engine::TextVAlignment::Center, 55, 85, 20, 40 },
};

// GoogleTest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Alignments, LabelAlignment, ::testing::ValuesIn(kAlignments),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(LabelTTFTest, FixedWidthWrapsWords)
{
    engine::LabelTTF* one = engine::LabelTTF::create("word", "DejaVu Sans", 14);
    // A height of 0 leaves the height to the text, while the width stays 60 however short the
    // lines are. The single word supplies the height of one line for comparison.
    engine::LabelTTF* wrapped = engine::LabelTTF::create(
        "word word word", "DejaVu Sans", 14, engine::Size(60, 0), engine::TextHAlignment::Left);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_FLOAT_EQ(wrapped->getContentSize().width, 60.f);
    EXPECT_GE(wrapped->getContentSize().height, 3 * one->getContentSize().height - 1);
}

TEST_F(LabelTTFTest, ReloadAfterContextLossRendersTheTextAgain)
{
    engine::LabelTTF* label = engine::LabelTTF::create("I", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    engine::Texture2D* texture = label->getTexture();
    int before = 0;
    {
        auto pixels = testsupport::readTexture(
            texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
        // Starts at 3 and steps by 4 to visit only the alpha bytes (3, 7, 11 and so on), counting
        // texels with any coverage.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            before += pixels[i] > 0;
    }
    ASSERT_GT(before, 10);
    // Reloading directly exercises the redraw without losing the context. The texture's name and
    // size are asked for again afterwards, since a reload may change them.
    texture->reload();
    auto pixels
        = testsupport::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    int after = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        after += pixels[i] > 0;
    EXPECT_EQ(after, before);
}

TEST_F(LabelTTFTest, HugeDimensionsAreCutToATextureGLCanHold)
{
    engine::LabelTTF* label = engine::LabelTTF::create(
        "x", "DejaVu Sans", 12, engine::Size(100000, 30), engine::TextHAlignment::Left);
    ASSERT_NE(label, nullptr);
    // The excessive width is cut to 2048 and the label reports the cut size; the height of 30 is
    // kept.
    EXPECT_EQ(label->getContentSize(), engine::Size(2048, 30));
    EXPECT_NE(label->getTexture(), nullptr);
}

TEST_F(LabelTTFTest, EmptyTextDrawsNothing)
{
    engine::LabelTTF* label = engine::LabelTTF::create("", "DejaVu Sans", 14);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), engine::Size());
    drawAt(label, 0, 0);
    EXPECT_EQ(m_gl.countInk(0, 0, 160, 64), 0);
    // An empty label must remain usable: new text gives it a size at once, before anything is
    // drawn.
    label->setString("a");
    EXPECT_GT(label->getContentSize().width, 0.f);
}

} // namespace
