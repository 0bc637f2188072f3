// The three label widgets: letter spacing, the baked outline (pixels read back) and the
// fixed-size label, natively and through their bindings.
#include "ext/support/WidgetWorld.h"

#include "ext/ColorLabelTTF.h"
#include "ext/ExpLabelBMFont.h"
#include "ext/StrokeLabelTTF.h"

#include "engine/base/Array.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Color3B;
using engine::Color4B;
using testsupport::HeadlessGL;

// The two literals are joined at compile time, so the macro has to expand to a string literal.
const char* const kScoreFont = COURTSIDE_SOURCE_DIR "/examples/gallery/assets/score.fnt";
const char* const kLatin = "DejaVu Sans";
// The part after the colon asks for the bold face, so the outline is tried on heavy glyphs as well
// as on the plain Latin font.
const char* const kChinese = "Noto Sans CJK SC:bold";

class TextLabels : public widgettest::WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        REQUIRE_GL(m_gl);
    }
    // A small surface, because drawn() reads back each of its pixels. The centre that drawn()
    // uses, (80, 40), is half of this size and must change with it.
    HeadlessGL m_gl { 160, 80 };
};

// Takes the order of the children as the order of the letters, and needs a label that has
// children.
std::vector<float> letterXs(engine::Node* label)
{
    std::vector<float> xs;
    engine::Array* children = label->getChildren();
    for (unsigned i = 0; i < children->count(); ++i)
        xs.push_back(static_cast<engine::Node*>(children->objectAtIndex(i))->getPosition().x);
    return xs;
}

// Compares with a plain label of the same text and font, so the font's own advances cancel out and
// just the added spacing is left.
TEST_F(TextLabels, LetterSpacingGrowsWithTheLetterIndex)
{
    engine::LabelBMFont* plain = engine::LabelBMFont::create("8642", kScoreFont);
    ExpLabelBMFont* spaced = ExpLabelBMFont::createWithSpace("8642", kScoreFont, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->getSpace(), 2.f);
    const std::vector<float> base = letterXs(plain);
    ASSERT_EQ(base.size(), 4u);
    std::vector<float> xs = letterXs(spaced);
    // With a space of 2 the four letters move by 0, 2, 4 and 6: the first stays, and each gap
    // grows by 2.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(xs[i] - base[i], 2.f * static_cast<float>(i)) << i;
    // Applied again, the spacing adds to what is there.
    spaced->setSpace(2);
    // The letters are now 0, 4, 8 and 12 from the plain layout, though the value passed was 2 both
    // times. Setting the space is therefore not repeatable without effect.
    xs = letterXs(spaced);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(xs[i] - base[i], 4.f * static_cast<float>(i)) << i;
    // A new text is laid out afresh, without the spacing.
    spaced->setString("8642");
    // The text is the same as before, so even an unchanged string must cause a new layout.
    xs = letterXs(spaced);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(xs[i], base[i]) << i;

    // Covers the longer create form, where 3 is the space, and a font file that cannot be loaded,
    // which gives nil instead of a label.
    EXPECT_EQ(run(std::string("local l = ExpLabelBMFont:create('12', '") + kScoreFont
                  + "', 3, -1, TextHAlignment.Left)\n"
                    "local m = ExpLabelBMFont:createWithSpace('12', '"
                  + kScoreFont
                  + "', 0)\n"
                    "return l:getSpace(), l:getChildrenCount(), ExpLabelBMFont:createWithSpace('1', "
                    "'none.fnt', 1) == nil"),
        "3|2|true");
}

TEST_F(TextLabels, StrokeBakesIntoALabelSizedTargetOnlyWhenSomethingChanges)
{
    StrokeLabelTTF* stroke = StrokeLabelTTF::create("Score 12", kLatin, 20);
    ASSERT_NE(stroke, nullptr);
    ASSERT_NE(stroke->getStrokeSprite(), nullptr);
    EXPECT_EQ(stroke->getStrokeSize(), 1.5f);
    const engine::Size labelSize = stroke->getLabel()->getContentSize();
    engine::Texture2D* texture = stroke->getStrokeSprite()->getTexture();
    // The label's size plus 2 × 1.5, truncated: a 100 × 20 label gives 103 × 23.
    EXPECT_EQ(texture->getPixelsWide(), static_cast<int>(labelSize.width + 3.f));
    EXPECT_EQ(texture->getPixelsHigh(), static_cast<int>(labelSize.height + 3.f));
    EXPECT_FALSE(texture->isAntiAliased());
    // GL render targets have their first row at the bottom, so without the flip the text would
    // appear upside down.
    EXPECT_TRUE(stroke->getStrokeSprite()->isFlipY());
    // The node takes its size from the baked texture and not from the label, so the outline counts
    // in layout.
    EXPECT_EQ(stroke->getContentSize().width, static_cast<float>(texture->getPixelsWide()));
    // The label is the source, not a child; the baked sprite is the only child.
    EXPECT_EQ(stroke->getLabel()->getParent(), nullptr);
    EXPECT_EQ(stroke->getChildrenCount(), 1u);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool bakes;
    };
    // The steps run in order on one widget and build on each other: "same colour" needs the label
    // to be still white, and the text checked after the loop is the one "new text" set.
    const Step steps[] = {
        { "same text", [&] { stroke->setString("Score 12"); }, false },
        { "new text", [&] { stroke->setString("Score 14"); }, true },
        { "same colour",
            [&] {
                stroke->setColor(Color3B { 255, 255, 255 });
            },
            false },
        { "new colour",
            [&] {
                stroke->setColor(Color3B { 250, 200, 0 });
            },
            true },
        { "stroke colour",
            [&] {
                stroke->setStrokeColor(Color3B { 200, 0, 0 });
            },
            true },
        { "stroke size", [&] { stroke->setStrokeSize(3); }, true },
        { "anchor", [&] { stroke->setAnchorPoint(engine::Point(0, 0)); }, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned before = stroke->getBakeCount();
        step.change();
        // Compares the counter with its value just before the step, so a change that bakes twice
        // fails as surely as one that does not bake.
        EXPECT_EQ(stroke->getBakeCount() - before, step.bakes ? 1u : 0u);
        // Each bake must replace the sprite's content or the sprite itself, not add another child.
        EXPECT_EQ(stroke->getChildrenCount(), 1u);
    }
    // The baked sprite takes the stored anchor; the node's own anchor is not changed.
    EXPECT_EQ(stroke->getStrokeSprite()->getAnchorPoint().x, 0.f);
    EXPECT_EQ(stroke->getAnchorPoint().x, 0.f);
    EXPECT_EQ(stroke->getLabel()->getString(), "Score 14");
    // After a GL context loss the host posts this once textures are back: bake again.
    const unsigned beforeReload = stroke->getBakeCount();
    // The widget listens by this exact string, and the count is read straight afterwards, so the
    // bake has to happen during the post.
    engine::NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
    EXPECT_EQ(stroke->getBakeCount(), beforeReload + 1);
    EXPECT_EQ(stroke->getChildrenCount(), 1u);
    // A negative stroke is taken as 0: the target is the label's own size.
    stroke->setStrokeSize(-4);
    // The stored value itself is corrected, so -4 reads back as 0 and adds 2 * 0 to the target's
    // size.
    EXPECT_EQ(stroke->getStrokeSize(), 0.f);
    EXPECT_EQ(stroke->getStrokeSprite()->getTexture()->getPixelsWide(),
        static_cast<int>(stroke->getLabel()->getContentSize().width));
}

// Draws node at the middle of the surface and returns which pixels are lit.
std::vector<Color4B> drawn(HeadlessGL& gl, engine::Node* node)
{
    // The node needs no scene, since it is visited directly, but its position is overwritten. Both
    // nodes in a comparison are put at the same point, so their pixels can be matched one to one.
    node->setPosition(engine::Point(80, 40));
    gl.beginFrame();
    node->visit();
    // Filled row by row, so the pixel (x, y) is at index y * width + x, which the ring test relies
    // on.
    std::vector<Color4B> pixels;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x)
            pixels.push_back(gl.pixel(x, y));
    return pixels;
}

// The first drawing gives a mask of where the glyphs are. The second is then checked against it
// pixel by pixel: red must stay close to the mask, and the glyphs must not be covered.
TEST_F(TextLabels, StrokeRingsTheGlyphsInTheStrokeColour)
{
    for (const char* font : { kLatin, kChinese }) {
        SCOPED_TRACE(font);
        // Compares pointers, not text. This works because the loop's list holds the very pointers
        // kLatin and kChinese.
        const char* text = font == kLatin ? "HIT" : "篮球";
        // The glyphs alone, white, at the same place.
        engine::LabelTTF* plain = engine::LabelTTF::create(text, font, 28);
        ASSERT_NE(plain, nullptr);
        const std::vector<Color4B> glyphs = drawn(m_gl, plain);
        StrokeLabelTTF* stroke = StrokeLabelTTF::create(text, font, 28, 3, Color3B { 255, 0, 0 },
            engine::TextHAlignment::Center, engine::TextVAlignment::Top);
        ASSERT_NE(stroke, nullptr);
        const std::vector<Color4B> stroked = drawn(m_gl, stroke);

        const int w = m_gl.width();
        // The bounds are tested before the lookup, since the search around a red pixel near the
        // border asks for points outside the surface. More than half brightness counts as glyph,
        // so faint edge pixels do not.
        auto glyphAt = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < m_gl.height()
                && glyphs[static_cast<size_t>(y * w + x)].g > 128;
        };
        int ring = 0, farRed = 0, lostGlyph = 0, glyphPixels = 0;
        for (int y = 0; y < m_gl.height(); ++y) {
            for (int x = 0; x < w; ++x) {
                const Color4B p = stroked[static_cast<size_t>(y * w + x)];
                // Strict on all three channels, so that pink pixels, where white glyph edges blend
                // into the outline, are not counted as ring.
                const bool red = p.r > 150 && p.g < 80 && p.b < 80;
                if (glyphAt(x, y)) {
                    ++glyphPixels;
                    // Glyph cores stay white on top of the outline.
                    if (glyphs[static_cast<size_t>(y * w + x)].g > 250 && p.g < 200)
                        ++lostGlyph;
                }
                if (!red)
                    continue;
                ++ring;
                // Every red pixel lies within the stroke radius (and a pixel) of a glyph.
                bool near = false;
                // Looks 4 pixels each way: the stroke size of 3 plus one for smoothing. Both loops
                // stop at the first glyph pixel found.
                for (int dy = -4; dy <= 4 && !near; ++dy)
                    for (int dx = -4; dx <= 4 && !near; ++dx)
                        near = glyphAt(x + dx, y + dy);
                farRed += near ? 0 : 1;
            }
        }
        // Guards the checks below: if nothing were drawn, farRed and lostGlyph would both be 0 and
        // pass.
        EXPECT_GT(glyphPixels, 50);
        // Asks for a ring of real size: with 400 glyph pixels, more than 100 must be red.
        EXPECT_GT(ring, glyphPixels / 4);
        EXPECT_EQ(farRed, 0);
        EXPECT_EQ(lostGlyph, 0);
    }
}

// Reusing a target is where old pixels could survive, so a changed label is compared with one that
// had the final text from the start.
TEST_F(TextLabels, StrokeOfTheSameSizeRedrawsItsTargetCleanly)
{
    // Digits share one advance: "88" and "17" bake to the same size, into the same target.
    StrokeLabelTTF* changed = StrokeLabelTTF::create("88", kLatin, 30, 3, Color3B { 255, 0, 0 },
        engine::TextHAlignment::Center, engine::TextVAlignment::Top);
    StrokeLabelTTF* fresh = StrokeLabelTTF::create("17", kLatin, 30, 3, Color3B { 255, 0, 0 },
        engine::TextHAlignment::Center, engine::TextVAlignment::Top);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(fresh, nullptr);
    // Kept to show below that the change reused the sprite; with a new sprite the pixel comparison
    // would not test the clearing.
    engine::Sprite* sprite = changed->getStrokeSprite();
    changed->setString("17");
    // The premise of the test: with different sizes the target could not be reused, and the
    // comparison would mean nothing.
    ASSERT_EQ(changed->getContentSize().width, fresh->getContentSize().width);
    EXPECT_EQ(changed->getStrokeSprite(), sprite);
    // Nothing of the old text stays behind.
    const std::vector<Color4B> a = drawn(m_gl, changed);
    const std::vector<Color4B> b = drawn(m_gl, fresh);
    int differ = 0;
    // Compares red, green and blue but not alpha, and counts a differing pixel once however many
    // channels differ.
    for (std::size_t i = 0; i < a.size(); ++i)
        differ += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

// Follows one widget from a failed bake to a second failure and then to a successful one. The
// plain label moves from hidden source to visible child and back.
TEST_F(TextLabels, StrokeFallsBackToThePlainLabelWithoutATarget)
{
    testsupport::LogCapture log;
    StrokeLabelTTF* stroke = StrokeLabelTTF::create(
        "", kLatin, 20, 0, Color3B { 0, 0, 0 }, engine::TextHAlignment::Center, engine::TextVAlignment::Top);
    // A failed bake does not make creation fail; the widget exists and shows its label without an
    // outline.
    ASSERT_NE(stroke, nullptr);
    EXPECT_TRUE(log.contains("create render texture failed !!!!"));
    EXPECT_EQ(stroke->getStrokeSprite(), nullptr);
    EXPECT_EQ(stroke->getLabel()->getParent(), stroke);
    // Failing again does not add the label twice.
    stroke->setStrokeColor(Color3B { 1, 2, 3 });
    EXPECT_EQ(stroke->getChildrenCount(), 1u);
    // A later bake that succeeds detaches the plain label again.
    stroke->setString("back");
    // The sprite was null until now, so this bake has to create it and then take over as the
    // single child.
    ASSERT_NE(stroke->getStrokeSprite(), nullptr);
    EXPECT_EQ(stroke->getLabel()->getParent(), nullptr);
    EXPECT_EQ(stroke->getChildrenCount(), 1u);
}

TEST_F(TextLabels, StrokeCopyReplacesALabelInItsParent)
{
    // "old" and "s" are globals on purpose: "s" is fetched natively below. The results show that
    // the copy takes over parent, anchor and position, and that the old label leaves the scene.
    ASSERT_EQ(
        run(std::string("old = LabelTTF:create('Copy', '") + kLatin
            + "', 18)\n"
              "old:setColor(Color3B(10, 20, 30)) old:setAnchorPoint(Point(0, 1)) old:setPosition(33, 44)\n"
              "scene:addChild(old, 3)\n"
              "s = StrokeLabelTTF:createWithLabelTTF(old, 2, Color3B(200, 0, 0))\n"
              "local a, p = s:getAnchorPoint(), s:getPosition()\n"
              "return s:getParent() == scene, old:getParent() == nil, a.x, a.y, p.x, p.y"),
        "true|true|0|1|33|44");
    // The copy covers the old label's place: the baked sprite fills the node's rectangle,
    // whose top-left corner the old anchor puts at (33, 44).
    lua_getglobal(L, "s");
    // The userdata holds a pointer to the object, not the object itself, hence the second
    // dereference.
    auto* copy = static_cast<StrokeLabelTTF*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getStrokeSprite(), nullptr);
    const engine::Rect box = copy->boundingBox();
    // With anchor (0, 1) the position is the top-left corner. A box larger by the stroke therefore
    // grows to the right and downwards, while x = 33 and the top at 44 stay put.
    EXPECT_FLOAT_EQ(box.origin.x, 33.f);
    EXPECT_FLOAT_EQ(box.origin.y + box.size.height, 44.f);
    const engine::Rect sprite = copy->getStrokeSprite()->boundingBox();
    // Measured in the node's own coordinates, so 0 means the sprite starts at the node's
    // lower-left corner, with no shift from the anchor.
    EXPECT_FLOAT_EQ(sprite.origin.x, 0.f);
    EXPECT_FLOAT_EQ(sprite.origin.y, 0.f);
    EXPECT_FLOAT_EQ(sprite.size.width, box.size.width);
    // No label, or a label without a parent: nil.
    EXPECT_EQ(run(std::string("local orphan = LabelTTF:create('x', '") + kLatin
                  + "', 18)\n"
                    "return StrokeLabelTTF:createWithLabelTTF(orphan, 2, Color3B(0, 0, 0)) == nil"),
        "true");
    // A nil label must be refused with nil rather than raise a Lua error, which would change what
    // run() returns.
    EXPECT_EQ(run("return StrokeLabelTTF:createWithLabelTTF(nil, 2, Color3B(0, 0, 0)) == nil"), "true");
}

TEST_F(TextLabels, StrokeScriptSurface)
{
    testsupport::LogCapture log;
    // Made with new: no label yet; the two text operations say so and change nothing.
    EXPECT_EQ(
        run("local s = StrokeLabelTTF:new()\n"
            "s:setColor(Color3B(1, 1, 1)) s:setString('x') s:setStrokeSize(2) s:setAnchorPoint(Point(0, 0))\n"
            "local n = s:getChildrenCount() s:delete() return n"),
        "0");
    // The messages use another class name than the widget's, so the text has to match as it
    // stands.
    EXPECT_TRUE(log.contains("ERROR:LabelTTFStroke::setColor m_label=NULL"));
    EXPECT_TRUE(log.contains("ERROR:LabelTTFStroke::setString m_label=NULL"));
    // Collected forms.
    EXPECT_EQ(run("local a = StrokeLabelTTF() local b = StrokeLabelTTF:new_local() a, b = nil, nil "
                  "collectgarbage()\n"
                  "return true"),
        "true");
    // Runs the text and both colour setters through the bindings with Chinese text. Each one bakes
    // again, and a single child must be left at the end.
    EXPECT_EQ(
        run(std::string("local s = StrokeLabelTTF:create('得分 12', '") + kChinese
            + "', 22)\n"
              "s:setString('得分 14') s:setColor(Color3B(255, 200, 0)) s:setStrokeColor(Color3B(90, 0, 0))\n"
              "return s:getChildrenCount(), s:getContentSize().width > 40"),
        "1|true");
}

TEST_F(TextLabels, ColorLabelIsAFixedSizeLeftAlignedLabel)
{
    ColorLabelTTF* label = ColorLabelTTF::create("Left", kLatin, 16, engine::Size(120, 30));
    ASSERT_NE(label, nullptr);
    // The inner label hangs at its left middle, anchor (0, 0.5), while the widget itself is
    // centred. Text thus starts at the left edge however long it is.
    engine::LabelTTF* inner = label->getLabel();
    EXPECT_EQ(inner->getParent(), label);
    EXPECT_EQ(inner->getZOrder(), 1);
    EXPECT_EQ(inner->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_EQ(inner->getVerticalAlignment(), engine::TextVAlignment::Center);
    EXPECT_EQ(inner->getAnchorPoint().x, 0.f);
    EXPECT_EQ(inner->getAnchorPoint().y, 0.5f);
    EXPECT_EQ(label->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(label->getContentSize().width, 120.f);
    EXPECT_EQ(label->getContentSize().height, 30.f);
    // The width is still 80 after the text changes: the size comes from the argument, not from the
    // text.
    EXPECT_EQ(run(std::string("local c = ColorLabelTTF:create('a', '") + kLatin
                  + "', 16, Size(80, 20))\n"
                    "c:setString('b') return c:getContentSize().width"),
        "80");
    // Checked through the pointer taken earlier, so the text must change in the existing label and
    // not in a replacement.
    label->setString("Changed");
    EXPECT_EQ(inner->getString(), "Changed");
}

} // namespace
