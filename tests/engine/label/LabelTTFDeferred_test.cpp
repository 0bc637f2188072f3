// A label's text change lays out at once and renders when the label is drawn or its
// texture is asked for. What that deferral could break: the size seen before the draw,
// the texture seen before the draw, several changes in one frame, hidden and removed
// labels, and a context loss between the change and the draw. Pixels are read back and
// compared with a label made with the final text from the start.
#include "engine/label/LabelTTF.h"

#include "engine/renderer/ContextLoss.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using engine::LabelTTF;
using testsupport::HeadlessGL;

const char* const kFont = "DejaVu Sans";

class LabelTTFDeferred : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_GL(m_gl); }

    // The whole frame with only the label drawn, lower-left corner at (3, 4).
    std::vector<std::uint8_t> frameOf(LabelTTF* label)
    {
        m_gl.beginFrame();
        label->setAnchorPoint(engine::Point(0, 0));
        label->setPosition(engine::Point(3, 4));
        label->visit();
        return m_gl.read().pixels;
    }

    std::vector<std::uint8_t> texels(LabelTTF* label)
    {
        engine::Texture2D* texture = label->getTexture();
        if (!texture)
            return {};
        return testsupport::readTexture(
            texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    }

    HeadlessGL m_gl { 200, 60 };
};

TEST_F(LabelTTFDeferred, SizeIsRightAsSoonAsTheTextChanges)
{
    LabelTTF* label = LabelTTF::create("1", kFont, 24);
    ASSERT_NE(label, nullptr);
    frameOf(label);
    const unsigned renders = label->getRenderCount();
    // Longer, two lines, empty, then back: each size is the one of a fresh label.
    for (const char* text : { "1000000", "12\n34", "", "wide text here" }) {
        label->setString(text);
        LabelTTF* fresh = LabelTTF::create(text, kFont, 24);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(label->getContentSize(), fresh->getContentSize()) << text;
        EXPECT_EQ(label->getTextureRect(), fresh->getTextureRect()) << text;
    }
    EXPECT_EQ(label->getRenderCount(), renders); // none of that rendered
    EXPECT_EQ(frameOf(label), frameOf(LabelTTF::create("wide text here", kFont, 24)));
}

TEST_F(LabelTTFDeferred, TextureAskedForAfterAChangeHoldsTheNewText)
{
    LabelTTF* label = LabelTTF::create("old", kFont, 20);
    LabelTTF* fresh = LabelTTF::create("new text", kFont, 20);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(fresh, nullptr);
    frameOf(label);
    label->setString("new text");
    std::vector<std::uint8_t> got = texels(label);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, texels(fresh));
    EXPECT_EQ(label->getTexture()->getPixelsWide(), fresh->getTexture()->getPixelsWide());
    // Asked again, or drawn, it does not render again.
    const unsigned renders = label->getRenderCount();
    label->getTexture();
    EXPECT_EQ(frameOf(label), frameOf(fresh));
    EXPECT_EQ(label->getRenderCount(), renders);
}

TEST_F(LabelTTFDeferred, DisplayFrameTakenAfterAChangeShowsTheNewText)
{
    LabelTTF* label = LabelTTF::create("old", kFont, 20);
    LabelTTF* fresh = LabelTTF::create("new text", kFont, 20);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(fresh, nullptr);
    frameOf(label);
    label->setString("new text");
    // A frame taken before the label is drawn again carries the rendered new text.
    engine::SpriteFrame* frame = label->displayFrame();
    ASSERT_NE(frame, nullptr);
    engine::Texture2D* texture = frame->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(
        testsupport::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh()),
        texels(fresh));
}

TEST_F(LabelTTFDeferred, SpriteShowingTheLabelsTextureFollowsTheTextUndrawn)
{
    LabelTTF* label = LabelTTF::create("12", kFont, 24);
    ASSERT_NE(label, nullptr);
    engine::Sprite* copy = engine::Sprite::createWithTexture(label->getTexture());
    ASSERT_NE(copy, nullptr);
    // The label itself is never drawn; the sprite shows its texture.
    label->setString("34");
    LabelTTF* fresh = LabelTTF::create("34", kFont, 24);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(testsupport::readTexture(copy->getTexture()->getName(), copy->getTexture()->getPixelsWide(),
                  copy->getTexture()->getPixelsHigh()),
        texels(fresh));
}

TEST_F(LabelTTFDeferred, SeveralChangesInAFrameRenderOnceWithTheLast)
{
    LabelTTF* label = LabelTTF::create("Score 0", kFont, 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getRenderCount(), 0u); // made, not yet drawn
    frameOf(label);
    EXPECT_EQ(label->getRenderCount(), 1u);
    label->setString("Score 1");
    label->setString("Score 22");
    label->setFontSize(24); // unchanged: nothing to do
    label->setString("Score 333");
    std::vector<std::uint8_t> drawn = frameOf(label);
    EXPECT_EQ(label->getRenderCount(), 2u);
    EXPECT_EQ(drawn, frameOf(LabelTTF::create("Score 333", kFont, 24)));
    // The text it shows, set again, costs nothing.
    label->setString("Score 333");
    frameOf(label);
    EXPECT_EQ(label->getRenderCount(), 2u);
}

TEST_F(LabelTTFDeferred, LabelChangedWhileHiddenShowsTheLastTextWhenShown)
{
    LabelTTF* label = LabelTTF::create("shown", kFont, 20);
    ASSERT_NE(label, nullptr);
    frameOf(label);
    label->setVisible(false);
    for (const char* text : { "hidden 1", "hidden 2", "back" }) {
        label->setString(text);
        EXPECT_EQ(frameOf(label), frameOf(LabelTTF::create("", kFont, 20))) << text; // nothing drawn
    }
    EXPECT_EQ(label->getRenderCount(), 1u);
    label->setVisible(true);
    EXPECT_EQ(frameOf(label), frameOf(LabelTTF::create("back", kFont, 20)));
    EXPECT_EQ(label->getRenderCount(), 2u);
}

TEST_F(LabelTTFDeferred, LabelRemovedBeforeItIsDrawnNeverRenders)
{
    engine::Node* parent = engine::Node::create();
    ASSERT_NE(parent, nullptr);
    parent->retain();
    LabelTTF* label = LabelTTF::create("first", kFont, 20);
    ASSERT_NE(label, nullptr);
    label->retain();
    parent->addChild(label);
    label->setString("second");
    label->removeFromParentAndCleanup(true);
    parent->visit();
    EXPECT_EQ(label->getRenderCount(), 0u);
    // A context loss meanwhile (the label's texture is live but was never uploaded),
    // then the label goes: its texture must not call back into it.
    engine::reloadAfterContextLoss();
    label->release();
    engine::reloadAfterContextLoss();
    parent->release();
}

TEST_F(LabelTTFDeferred, ContextLossWithAPendingTextShowsThatText)
{
    LabelTTF* pending = LabelTTF::create("before", kFont, 22);
    LabelTTF* neverDrawn = LabelTTF::create("never drawn", kFont, 22);
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(neverDrawn, nullptr);
    pending->retain();
    neverDrawn->retain();
    frameOf(pending);
    pending->setString("after the loss");
    engine::reloadAfterContextLoss();
    EXPECT_EQ(frameOf(pending), frameOf(LabelTTF::create("after the loss", kFont, 22)));
    EXPECT_EQ(frameOf(neverDrawn), frameOf(LabelTTF::create("never drawn", kFont, 22)));
    pending->release();
    neverDrawn->release();
}

} // namespace
