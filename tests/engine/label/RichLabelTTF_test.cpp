/*
 * Tests rich text in two stages, first the parsing of markup into runs and then the placing of one
 * child label per run on lines, and also checks a clipping layer's drawing. Parsing needs no GL
 * context, so it is a plain test, while the others share a fixture that skips without one.
 * Positions are compared with the sizes of the run labels themselves, which keeps the layout
 * checks independent of font metrics.
 */
#include "engine/label/LabelTTF.h"
#include "engine/label/RichLabelTTF.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ClipLayer.h"
#include "engine/scene/LayerColor.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace engine {
// GoogleTest prints runs of a failed comparison with this.
inline std::ostream& operator<<(std::ostream& out, const RichLabelTTF::Run& r)
{
    // The operator has to be in the namespace of Run for GoogleTest to find it. The casts make
    // colour channels print as numbers, not characters.
    return out << "{" << r.text << " " << int(r.color.r) << "," << int(r.color.g) << "," << int(r.color.b)
               << " " << r.size << (r.breakBefore ? " break" : "") << "}";
}
} // namespace engine

namespace {

using namespace engine;
using RichRun = RichLabelTTF::Run;

TEST(RichLabelTTF, MarkupGivesRunsOfColourSizeAndBreaks)
{
    const Color3B w { 255, 255, 255 }, red { 255, 0, 0 }, blue { 0, 0, 255 };
    struct Case {
        const char* markup;
        std::vector<RichRun> runs;
    };
    // A closing tag returns to the enclosing value, not the default: in the second case d is red
    // again after the blue c, and only e is white. An empty line becomes a run holding one space,
    // so that it still takes up a line.
    const Case cases[] = {
        { "plain", { { "plain", w, 20, false } } },
        { "a<c=ff0000>b<c=0000ff>c</c>d</c>e",
            { { "a", w, 20, false }, { "b", red, 20, false }, { "c", blue, 20, false },
                { "d", red, 20, false }, { "e", w, 20, false } } },
        { "<s=40>big</s> small", { { "big", w, 40, false }, { " small", w, 20, false } } },
        { "one\ntwo", { { "one", w, 20, false }, { "two", w, 20, true } } },
        { "one\n\nthree", { { "one", w, 20, false }, { " ", w, 20, true }, { "three", w, 20, true } } },
        // Malformed or unknown tags, and closing tags with nothing open, stay text.
        { "<c=red>x</c><s=0>y<b>", { { "<c=red>x</c><s=0>y<b>", w, 20, false } } },
        { "<s=999>z", { { "<s=999>z", w, 20, false } } },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichLabelTTF::parse(c.markup, w, 20), c.runs) << c.markup;
}

class RichLabelGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            GTEST_SKIP() << "no headless OpenGL ES 2 context";
    }
    // Runs while m_gl is still alive, so the textures are released before their context goes.
    void TearDown() override { TextureCache::getInstance().removeAllTextures(); }
    testsupport::HeadlessGL m_gl { 64, 64 };
};

TEST_F(RichLabelGL, RunsSitOnLinesFromTheTop)
{
    RichLabelTTF* label = RichLabelTTF::create("A<s=40>B</s>\n<c=00ff00>C</c>", "DejaVu Sans", 20, 0);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->getRunCount(), 3u);
    EXPECT_EQ(label->getLineCount(), 2u);
    LabelTTF *a = label->getRunAt(0), *b = label->getRunAt(1), *c = label->getRunAt(2);
    EXPECT_EQ(b->getFontSize(), 40.f);
    EXPECT_EQ(c->getColor(), (Color3B { 0, 255, 0 }));
    EXPECT_EQ(a->getPositionY(), b->getPositionY()); // bottoms aligned on the first line
    EXPECT_EQ(b->getPositionX(), a->getContentSize().width);
    EXPECT_EQ(c->getPositionY(), 0.f);
    EXPECT_EQ(c->getPositionX(), 0.f);
    const Size size = label->getContentSize();
    EXPECT_EQ(size.width, a->getContentSize().width + b->getContentSize().width);
    // The tallest run sets a line's height, here B. With B 47 high and C 24, say, the label is 71
    // high and the first line sits at y = 24, because y is measured up from the bottom.
    EXPECT_EQ(size.height, b->getContentSize().height + c->getContentSize().height);
    EXPECT_EQ(a->getPositionY(), c->getContentSize().height);

    // A maximum width narrower than both runs moves the second to its own line.
    label->setString("<c=ff0000>wide run</c>wide run");
    EXPECT_EQ(label->getLineCount(), 1u);
    // The two runs are about equally wide, so three quarters of the total holds one but not both:
    // of 160, the limit is 120 and the second run would end at 160.
    label->setMaxWidth(label->getContentSize().width * 0.75f);
    EXPECT_EQ(label->getLineCount(), 2u);
    EXPECT_EQ(label->getRunAt(1)->getPositionX(), 0.f);
}

TEST_F(RichLabelGL, ClipLayerDrawsOnlyInsideItsRectangle)
{
    ClipLayer* clip = ClipLayer::create(Size(20, 20));
    clip->setPosition(Point(10, 10));
    LayerColor* red = LayerColor::create(Color4B { 255, 0, 0, 255 }, 64, 64);
    // Cancels the clip layer's offset, so the red layer covers the whole 64 x 64 frame and only
    // clipping can keep a pixel dark. The clip rectangle itself spans 10..30 on both axes.
    red->setPosition(Point(-10, -10));
    clip->addChild(red);
    // No running scene holds the layer, so the test enters and leaves it by hand.
    clip->onEnter();
    m_gl.beginFrame();
    clip->visit();
    EXPECT_EQ(m_gl.pixel(15, 15).r, 255);
    EXPECT_EQ(m_gl.pixel(29, 29).r, 255);
    EXPECT_EQ(m_gl.pixel(5, 5).r, 0);
    EXPECT_EQ(m_gl.pixel(40, 40).r, 0);
    clip->setClippingEnabled(false);
    m_gl.beginFrame();
    clip->visit();
    // The same pixel is red once clipping is off, which shows that the clip, not a gap in the red
    // layer, kept it dark before.
    EXPECT_EQ(m_gl.pixel(40, 40).r, 255);
    clip->onExit();
}

} // namespace
