/*
 * Runs the artgen tool as a child process, loads the sheet and font it wrote through the engine's
 * own caches, draws them in a headless context and checks the resulting pixels. Each fixture case
 * generates its art into a fresh folder, which becomes the engine's search path, so the tests name
 * files without a folder. The engine caches outlive a case, so the fixture empties them before the
 * context goes. The argument test needs neither context nor fixture and looks only at exit
 * statuses.
 */
#include "engine/label/LabelBMFont.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

const std::string kTool = std::string(COURTSIDE_BINARY_DIR) + "/tools/artgen/artgen";

class ArtgenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        std::string command = kTool + " --out " + m_dir.str() + " --name court --size 16 > /dev/null 2>&1";
        // A fatal failure here also keeps the test body from running, so no test looks for art
        // that was not made.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        engine::FileUtils::getInstance()->setSearchPaths({ m_dir.path() });
    }
    // Runs while m_gl and m_dir still exist, as members are destroyed after TearDown; the textures
    // are thus dropped while there is still a context.
    void TearDown() override
    {
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::LabelBMFont::purgeCachedData();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
    }

    // The surface is as large as the 48 x 48 original of frame 5, so a sprite centred at (24, 24)
    // lines up with it pixel for pixel.
    HeadlessGL m_gl { 48, 48 };
    TempFolder m_dir;
};

TEST_F(ArtgenTest, SheetLoadsWithRotatedAndTrimmedFramesShownUpright)
{
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile("court.plist");
    ASSERT_EQ(cache.count(), 6u);
    ASSERT_NE(cache.spriteFrameByName("court.swf1.png"), nullptr);
    EXPECT_TRUE(cache.spriteFrameByName("court.swf4.png")->isRotated());
    EXPECT_NE(cache.spriteFrameByName("court.swf5.png")->getOriginalSize(),
        cache.spriteFrameByName("court.swf5.png")->getRect().size);

    // Frame 4, an arrow pointing right with a lighter top half, stored turned.
    engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("court.swf4.png");
    ASSERT_NE(arrow, nullptr);
    arrow->setPosition(engine::Point(24, 24));
    m_gl.beginFrame();
    arrow->visit();
    // Rows count from the bottom: 26 lies above the centre at 24 and shows the lighter half, 21
    // lies below it and shows the darker one. A frame drawn without undoing its turn would not
    // split this way.
    EXPECT_EQ(m_gl.pixel(10, 26), (engine::Color4B { 80, 200, 255, 255 }));
    EXPECT_EQ(m_gl.pixel(10, 21), (engine::Color4B { 20, 90, 200, 255 }));
    EXPECT_GE(m_gl.pixel(40, 24).b, 200); // the arrow head
    EXPECT_EQ(m_gl.pixel(46, 24), (engine::Color4B { 0, 0, 0, 255 }));

    // Frame 5, a dot at (30, 16) from the top left of its 48 x 48 original, trimmed.
    engine::Sprite* dot = engine::Sprite::createWithSpriteFrameName("court.swf5.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getContentSize(), engine::Size(48, 48));
    dot->setPosition(engine::Point(24, 24));
    m_gl.beginFrame();
    dot->visit();
    // Row 16 from the top of 48 rows is row 47 - 16 = 31 from the bottom. The trimmed offset has
    // to be applied for the dot to land here.
    EXPECT_EQ(m_gl.pixel(30, 31), (engine::Color4B { 250, 230, 40, 255 }));
    EXPECT_EQ(m_gl.countInk(0, 0, 20, 48), 0);
}

TEST_F(ArtgenTest, BitmapFontDrawsOneLetterPerCharacter)
{
    engine::LabelBMFont* label = engine::LabelBMFont::create("Score 12", "court_font.fnt");
    ASSERT_NE(label, nullptr);
    // "Score 12" has eight characters counting the blank, which gets a child of its own.
    EXPECT_EQ(label->getChildrenCount(), 8u);
    EXPECT_GT(label->getContentSize().width, 40.f);
    label->setAnchorPoint(engine::Point(0, 0));
    label->setPosition(engine::Point(0, 10));
    m_gl.beginFrame();
    label->visit();
    EXPECT_GT(m_gl.countInk(0, 10, 48, 20), 30);
}

TEST(Artgen, BadArgumentsFail)
{
    // The first entry runs the tool with no arguments at all.
    for (const char* args :
        { "", " --out", " --out /tmp/x --name a/b", " --out /tmp/x --size 0", " --bogus 1" })
        EXPECT_NE(std::system((kTool + args + " > /dev/null 2>&1").c_str()), 0) << args;
}

} // namespace
