/*
 * Tests bitmap-font labels against a tiny font whose metrics are simple enough to work out
 * positions by hand. The fixture writes the page image and font description to a temporary folder
 * and points the file search there; a test then creates a label by bare file name and inspects its
 * child sprites or reads drawn pixels back. Font configurations, textures and search paths are
 * shared by the whole process, so the fixture clears them after each test.
 */
#include "engine/label/LabelBMFont.h"

#include "engine/label/BMFontConfiguration.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

// Glyphs A, B and C are solid 4 x 6 blocks (red, green, blue) on a 16 x 8 page; a space
// has no image. Every character advances 6; "AB" kerns by -1.
const char* kFnt = "info face=\"Test\" size=8 bold=0 italic=0 charset=\"\" unicode=1\r\n"
                   "common lineHeight=8 base=7 scaleW=16 scaleH=8 pages=1 packed=0\r\n"
                   "page id=0 file=\"page.png\"\r\n"
                   "chars count=4\r\n"
                   "char id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\r\n"
                   "char id=66 x=4 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\r\n"
                   "char id=67 x=8 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\r\n"
                   "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\r\n"
                   "kernings count=1\r\n"
                   "kerning first=65 second=66 amount=-1\r\n";

class BMFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        // Four bytes per pixel, all zero, so what the loop below does not paint stays transparent.
        std::vector<unsigned char> page(16 * 8 * 4, 0);
        const unsigned char colors[3][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        for (std::size_t y = 0; y < 6; ++y)
            for (std::size_t x = 0; x < 12; ++x) {
                // Rows are 16 pixels long although only 12 are painted: x = 5, y = 2 starts at
                // byte (2 * 16 + 5) * 4 = 148 and takes colour 5 / 4 = 1, green.
                unsigned char* p = &page[(y * 16 + x) * 4];
                p[0] = colors[x / 4][0], p[1] = colors[x / 4][1], p[2] = colors[x / 4][2], p[3] = 255;
            }
        ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("page.png"), 16, 8, page.data()));
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // a label reads it.
        std::ofstream(m_dir.file("test.fnt"), std::ios::binary) << kFnt;
        engine::FileUtils::getInstance()->setSearchPaths({ m_dir.path() });
    }
    void TearDown() override
    {
        // The next test uses the same file names in another folder, so entries left here could
        // answer for its files. GoogleTest destroys the fixture after TearDown, so the GL context
        // still exists while the textures are released.
        engine::LabelBMFont::purgeCachedData();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
    }

    // The cast is unchecked: it relies on the label's children being sprites, one per character in
    // text order, and on i being within the text.
    engine::Sprite* letter(engine::LabelBMFont* label, unsigned i)
    {
        return static_cast<engine::Sprite*>(label->getChildren()->objectAtIndex(i));
    }

    HeadlessGL m_gl { 64, 32 };
    TempFolder m_dir;
};

TEST_F(BMFontTest, OneChildPerLetterInTextOrder)
{
    engine::LabelBMFont* label = engine::LabelBMFont::create(
        "ABC A", "test.fnt", -1, engine::TextHAlignment::Left, engine::Point(0, 0));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->getChildrenCount(), 5u);
    // A then B kerned by -1, C, the space, A.
    const float centres[] = { 2, 7, 13, 0, 25 };
    // Index 3 is the space, whose 0 in the table is only a filler. A centre is the pen position
    // plus half the glyph width of 4: B starts at 6 - 1 = 5, giving 7, and C at 5 + 6 = 11, giving
    // 13.
    for (unsigned i : { 0u, 1u, 2u, 4u })
        EXPECT_FLOAT_EQ(letter(label, i)->getPosition().x, centres[i]) << i;
    EXPECT_FALSE(letter(label, 3)->isVisible());
    // The width adds up advances and kerning, 5 * 6 - 1 = 29, and so reaches past the last glyph's
    // edge at 27.
    EXPECT_EQ(label->getContentSize(), engine::Size(29, 8));

    label->setAnchorPoint(engine::Point(0, 0));
    label->setPosition(engine::Point(10, 10));
    // Letters move one by one, as spaced labels do.
    letter(label, 2)->setPosition(letter(label, 2)->getPosition() + engine::Point(4, 0));
    m_gl.beginFrame();
    label->visit();
    const engine::Color4B red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 }, blue { 0, 0, 255, 255 };
    EXPECT_EQ(m_gl.pixel(11, 13), red); // A: x 10..14, y 11..17
    EXPECT_EQ(m_gl.pixel(16, 13), green); // B: x 15..19
    EXPECT_EQ(m_gl.pixel(20, 13), (engine::Color4B { 0, 0, 0, 255 }));
    // The end of 21..25 is exclusive, so column 25 lay just outside C before the move; blue here
    // shows that the sprite's own position is what gets drawn.
    EXPECT_EQ(m_gl.pixel(25, 13), blue); // C moved from 21..25 to 25..29
    EXPECT_EQ(m_gl.pixel(10, 10), (engine::Color4B { 0, 0, 0, 255 })); // the y offset of 1
}

TEST_F(BMFontTest, SetStringRelaysTheLetters)
{
    engine::LabelBMFont* label = engine::LabelBMFont::create("ABC", "test.fnt");
    ASSERT_NE(label, nullptr);
    // B is moved far away to show that new text discards such moves: C advances by 6, so the A
    // after it is centred at 6 + 2 = 8.
    letter(label, 1)->setPosition(engine::Point(100, 100));
    label->setString("CA");
    ASSERT_EQ(label->getChildrenCount(), 2u);
    EXPECT_FLOAT_EQ(letter(label, 1)->getPosition().x, 8.f);
    EXPECT_EQ(label->getString(), "CA");
    label->setString("0/12"); // none of these glyphs exist: invisible letters, no crash
    EXPECT_EQ(label->getChildrenCount(), 4u);
}

TEST_F(BMFontTest, WidthWrapsAtSpacesAndAlignsLines)
{
    engine::LabelBMFont* label
        = engine::LabelBMFont::create("AB CA", "test.fnt", 20, engine::TextHAlignment::Right);
    ASSERT_NE(label, nullptr);
    // On one line the text would need 29, so it breaks at the space into two lines of 8 each. The
    // width reported is the requested 20, not the longest line's 12.
    EXPECT_EQ(label->getContentSize(), engine::Size(20, 16));
    // First line "AB" (11 wide) ends at the right edge, in the top half.
    EXPECT_FLOAT_EQ(letter(label, 0)->getPosition().x, 9 + 2.f);
    EXPECT_GT(letter(label, 0)->getPosition().y, 8.f);
    // Second line "CA" (12 wide), in the bottom half.
    EXPECT_FLOAT_EQ(letter(label, 3)->getPosition().x, 8 + 2.f);
    // C is at index 3 because the space at the break keeps its place among the children.
    EXPECT_LT(letter(label, 3)->getPosition().y, 8.f);
}

TEST_F(BMFontTest, ColourReachesEveryLetter)
{
    engine::LabelBMFont* label = engine::LabelBMFont::create("AB", "test.fnt");
    label->setColor(engine::Color3B { 10, 20, 30 });
    label->setOpacity(40);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(letter(label, i)->getColor(), (engine::Color3B { 10, 20, 30 }));
        EXPECT_EQ(letter(label, i)->getOpacity(), 40);
    }
    // The third letter did not exist when the opacity was set, so the label has to hand its own
    // value to letters added later.
    label->setString("ABC");
    EXPECT_EQ(letter(label, 2)->getOpacity(), 40);
}

TEST_F(BMFontTest, MissingFontOrPageGivesNullAndNamesTheFile)
{
    testsupport::LogCapture logs;
    EXPECT_EQ(engine::LabelBMFont::create("A", "none.fnt"), nullptr);
    EXPECT_TRUE(logs.contains("LabelBMFont: cannot load font none.fnt"));
    std::ofstream(m_dir.file("nopage.fnt")) << "common lineHeight=8\npage id=0 file=\"gone.png\"\n";
    EXPECT_EQ(engine::LabelBMFont::create("A", "nopage.fnt"), nullptr);
    EXPECT_TRUE(logs.contains("LabelBMFont: cannot load font nopage.fnt"));
    // A page naming a folder (the font's own) fails the same way instead of throwing.
    for (const char* page : { ".", "", "sub" }) {
        SCOPED_TRACE(page);
        std::filesystem::create_directories(m_dir.file("sub"));
        std::ofstream(m_dir.file("folderpage.fnt"), std::ios::trunc)
            << "common lineHeight=8\npage id=0 file=\"" << page << "\"\n";
        // The same file name is rewritten with another page in each pass, so the cache is emptied
        // to make create read the new text.
        engine::LabelBMFont::purgeCachedData();
        EXPECT_EQ(engine::LabelBMFont::create("A", "folderpage.fnt"), nullptr);
        EXPECT_TRUE(logs.contains("LabelBMFont: cannot load font folderpage.fnt"));
    }
}

TEST_F(BMFontTest, PurgeDropsCachedConfigurationsLabelsKeepTheirs)
{
    engine::LabelBMFont* label = engine::LabelBMFont::create("A", "test.fnt");
    ASSERT_NE(label, nullptr);
    engine::BMFontConfiguration* before = engine::BMFontConfiguration::configurationForFile("test.fnt");
    EXPECT_EQ(label->getConfiguration(), before);
    engine::LabelBMFont::purgeCachedData();
    // The label still lays out with its own reference.
    label->setString("ABAB");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_EQ(label->getConfiguration()->glyphCount(), 4u);
    engine::LabelBMFont* again = engine::LabelBMFont::create("A", "test.fnt");
    ASSERT_NE(again, nullptr);
    // The first label still holds the old configuration, so its address cannot have been reused
    // and different pointers do mean a second object.
    EXPECT_NE(again->getConfiguration(), label->getConfiguration()); // read afresh
}

} // namespace
