/*
 * Checks how a vuRoriSprite turns an animation matrix and a colour transform into a position and
 * quad colours. The fixture sets up a headless GL context and a temporary folder, writes a
 * one-frame sheet there and loads it into the shared sprite frame cache, from which the tests
 * create sprites by frame name. The cache and the autorelease pool are shared state, so each
 * test's additions are taken out again afterwards.
 */
#include "VuRoriWorld.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include "vuRori/vuRoriSprite.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <gtest/gtest.h>

namespace {

class VuRoriSpriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        vuroritest::writeSheet(m_dir.path(), "s", { { "s.swf1.png", { 255, 255, 255, 255 } } });
        engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(m_dir.file("s.plist"));
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the pool is emptied while the GL context and
        // the folder still exist.
        engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(m_dir.file("s.plist"));
        engine::PoolManager::instance().currentPool().clear();
    }
    testsupport::HeadlessGL m_gl { 16, 16 };
    testsupport::TempFolder m_dir;
};

TEST_F(VuRoriSpriteTest, MatrixPlacesAndFlipsMirrorAboutTheStage)
{
    REQUIRE_GL(m_gl);
    EXPECT_EQ(vuRoriSprite::createWithFrame("absent.png", { 200, 100 }), nullptr);
    vuRoriSprite* sprite = vuRoriSprite::createWithFrame("s.swf1.png", { 200, 100 });
    ASSERT_NE(sprite, nullptr);
    sprite->setMatrix(animMATRIX { 1, 1, 0.5f, 0.25f, 50, 20 });
    // The matrix has y pointing down and the stage has it pointing up, so y is 100 - 20 = 80.
    EXPECT_EQ(sprite->getPosition(), engine::Point(50, 80));
    sprite->setFlipX(true);
    EXPECT_EQ(sprite->getPosition(), engine::Point(150, 80));
    // Mirroring in x gives 200 - 50 = 150 and negates a and c, the two terms that feed x; b and d
    // stay as they were.
    EXPECT_EQ(sprite->getMatrix().a, -1.f);
    EXPECT_EQ(sprite->getMatrix().c, -0.25f);
    sprite->setFlipY(true);
    EXPECT_EQ(sprite->getPosition(), engine::Point(150, 20));
    EXPECT_EQ(sprite->getMatrix().d, -1.f);
    EXPECT_EQ(sprite->getMatrix().b, -0.5f);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    EXPECT_EQ(sprite->getPosition(), engine::Point(50, 80));
    EXPECT_EQ(sprite->getMatrix().a, 1.f);
    EXPECT_EQ(sprite->getMatrix().b, 0.5f);

    // A new sprite placed while flipped mirrors the incoming matrix at once.
    vuRoriSprite* later = vuRoriSprite::createWithFrame("s.swf1.png", { 200, 100 });
    later->setFlipX(true);
    later->setMatrix(animMATRIX { 1, 1, 0, 0, 50, 20 });
    EXPECT_EQ(later->getPosition(), engine::Point(150, 80));
    // The source already holds a mirrored matrix, so the copy must not mirror it again, which
    // would put x back at 50.
    vuRoriSprite* copy = vuRoriSprite::createWithFrame("s.swf1.png", { 200, 100 });
    copy->asSameAs(later);
    EXPECT_EQ(copy->getPosition(), engine::Point(150, 80));
    EXPECT_TRUE(copy->getFlipX());
    EXPECT_EQ(copy->getMatrix().a, -1.f);
}

TEST_F(VuRoriSpriteTest, ColourTransformMultipliesWrapsAndClamps)
{
    REQUIRE_GL(m_gl);
    struct Case {
        int mult; // 8.8 fixed point, 0 = no multiply terms
        int add; // 0 = no add terms
        int expected;
    };
    const Case cases[] = {
        { 128, 0, 100 }, // halves 200
        { 512, 0, 144 }, // 400 keeps its low eight bits
        { 256, 0, 200 }, { 0, -300, 0 }, // clamped at 0
        { 0, 100, 255 }, // clamped at 255
        { 128, 30, 130 }, // multiply first, then add
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mult << " " << c.add);
        vuRoriSprite* sprite = vuRoriSprite::createWithFrame("s.swf1.png", { 16, 16 });
        sprite->setColor({ 200, 200, 200 });
        sprite->setOpacity(200);
        animCOLORFORM form;
        form.hasMult = c.mult != 0;
        form.multR = form.multG = form.multB = form.multA = c.mult;
        form.hasAdd = c.add != 0;
        form.addR = form.addG = form.addB = form.addA = c.add;
        // The quad is read straight after this call, with no updateAnimMatrix in between. Both
        // colour and opacity start at 200, so one expected value serves every channel.
        sprite->setColorForm(form);
        const engine::Quad& quad = sprite->getAnimQuad();
        EXPECT_EQ(quad.bl.color.r, c.expected);
        EXPECT_EQ(quad.tr.color.a, c.expected);
    }
    // Without a colour transform the anim quad keeps the plain colours.
    vuRoriSprite* plain = vuRoriSprite::createWithFrame("s.swf1.png", { 16, 16 });
    plain->setColor({ 10, 20, 30 });
    plain->setMatrix(animMATRIX { 1, 1, 0, 0, 8, 8 });
    plain->updateAnimMatrix();
    // Opacity was never set, so alpha is expected at 255.
    EXPECT_EQ(plain->getAnimQuad().tl.color, (engine::Color4B { 10, 20, 30, 255 }));
}

} // namespace
