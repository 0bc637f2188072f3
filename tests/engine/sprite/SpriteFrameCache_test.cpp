/*
 * Reads sprite sheets, made as a PNG with a property list beside it, into the sprite frame cache
 * and checks the frames, sprites and textures that come out. The helpers build the files in a
 * temporary folder, and the fixture makes that folder the search path so that tests can use bare
 * names. A test loads a sheet, then looks frames up by name or makes sprites from them. The frame
 * cache, texture cache and search path outlive a test, so TearDown resets all three. The last test
 * reads property lists directly, without the frame cache.
 */
#include "engine/sprite/SpriteFrameCache.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/StringObject.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/PropertyList.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "engine/sprite/SpriteFrame.h"
#include "SpriteTestImages.h"
#include "support/LogCapture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace spritetest;
using testsupport::HeadlessGL;
using testsupport::TempFolder;

// Wraps the two fragments in a complete property list. They are pasted in as they are, so both
// must be well-formed XML made of key and value pairs.
std::string plist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>"
        + frames + "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>\n";
}

void writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as given, and the temporary stream is closed at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
}

// A 16 x 8 sheet: the quadrant image at (0, 0), the same image turned 90° clockwise at
// (8, 0) (4 wide, 8 high), the rest transparent.
bool writeSheetPng(const std::string& path)
{
    std::vector<unsigned char> sheet(16 * 8 * 4, 0);
    auto quadrant = [](int x, int y) -> const engine::Color4B& {
        return y < 2 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    };
    auto put = [&](int x, int y, const engine::Color4B& c) {
        unsigned char* p = &sheet[static_cast<std::size_t>(y * 16 + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            put(x, y, quadrant(x, y));
    // Pixel (nx, ny) of the turned copy takes (ny, 3 - nx) of the upright one: red from (0, 0)
    // lands at nx 3, ny 0, its top right. The 8 x 4 image thus takes up 4 x 8.
    for (int ny = 0; ny < 8; ++ny)
        for (int nx = 0; nx < 4; ++nx)
            put(8 + nx, ny, quadrant(ny, 3 - nx));
    return testsupport::writeTestPng(path, 16, 8, sheet.data());
}

class FrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        engine::FileUtils::getInstance()->setSearchPaths({ m_dir.path() });
        ASSERT_TRUE(writeSheetPng(m_dir.file("sheet.png")));
        // The rotated entry gives its frame as 8 x 4, the upright size, though it takes up 4 x 8
        // in the sheet from (8, 0).
        writeFile(m_dir.file("sheet.plist"),
            plist("<key>sheet.swf1.png</key><dict><key>frame</key><string>{{0,0},{8,4}}</string>"
                  "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                  "<key>sourceSize</key><string>{8,4}</string></dict>"
                  "<key>turned.png</key><dict><key>frame</key><string>{{8,0},{8,4}}</string>"
                  "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
                  "<key>sourceSize</key><string>{8,4}</string></dict>",
                "<key>format</key><integer>2</integer>"
                "<key>textureFileName</key><string>sheet.png</string>"));
    }
    void TearDown() override
    {
        // Frames hold their textures, so the frame cache is emptied before the texture cache.
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
    }

    HeadlessGL m_gl { 48, 48 };
    TempFolder m_dir;
};

// Loading the sheet and making a batch from the same file name must give one texture object, not
// two copies of the image.
TEST_F(FrameCacheTest, SheetFramesShareTheTextureABatchMakesFromTheSameName)
{
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile("sheet.plist");
    engine::SpriteFrame* frame = cache.spriteFrameByName("sheet.swf1.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRect(), engine::Rect(0, 0, 8, 4));
    EXPECT_FALSE(frame->isRotated());
    EXPECT_TRUE(cache.spriteFrameByName("turned.png")->isRotated());
    EXPECT_EQ(cache.spriteFrameByName("missing.png"), nullptr);
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("sheet.png", 50);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), frame->getTexture());
}

TEST_F(FrameCacheTest, RotatedFrameShowsUprightLikeThePlainOne)
{
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheet.plist");
    engine::Sprite* plain = engine::Sprite::createWithSpriteFrameName("sheet.swf1.png");
    engine::Sprite* turned = engine::Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getContentSize(), engine::Size(8, 4));
    plain->setPosition(engine::Point(10, 10));
    turned->setPosition(engine::Point(30, 10));
    m_gl.beginFrame();
    plain->visit();
    turned->visit();
    // The upright sprite covers x 6..13 and y 8..11, the turned one the same 20 to the right, so
    // one set of corner checks serves both.
    for (int dx : { 0, 20 }) {
        EXPECT_EQ(m_gl.pixel(7 + dx, 11), kRed) << dx;
        EXPECT_EQ(m_gl.pixel(13 + dx, 11), kGreen) << dx;
        EXPECT_EQ(m_gl.pixel(7 + dx, 9), kBlue) << dx;
        EXPECT_EQ(m_gl.pixel(13 + dx, 9), kWhite) << dx;
    }
}

// One frame entry and what must be read from it. frameKeys is the XML inside the frame's dict and
// format goes into the metadata; name labels the test, and the other fields are the expected
// results.
struct FormatCase {
    const char* name;
    const char* frameKeys;
    const char* format;
    engine::Rect rect;
    bool rotated;
    engine::Point offset;
    engine::Size original;
};

// The layouts differ in their keys. Format 0 gives separate numbers, and its original height of -4
// must come out as 4, while the offset of -1 keeps its sign. Formats 0 and 1 carry no rotation key
// here, so those frames must be unrotated.
const FormatCase kFormats[] = {
    { "Format0",
        "<key>x</key><real>2</real><key>y</key><real>1</real><key>width</key><real>4</real>"
        "<key>height</key><real>2</real><key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
        "<key>originalWidth</key><real>6</real><key>originalHeight</key><real>-4</real>",
        "0", { 2, 1, 4, 2 }, false, { 1, -1 }, { 6, 4 } },
    { "Format1",
        "<key>frame</key><string>{{2,1},{4,2}}</string><key>offset</key><string>{1,0}</string>"
        "<key>sourceSize</key><string>{6,2}</string>",
        "1", { 2, 1, 4, 2 }, false, { 1, 0 }, { 6, 2 } },
    { "Format2",
        "<key>frame</key><string>{{8,0},{8,4}}</string><key>offset</key><string>{0,0}</string>"
        "<key>rotated</key><true/><key>sourceSize</key><string>{8,4}</string>",
        "2", { 8, 0, 8, 4 }, true, { 0, 0 }, { 8, 4 } },
    { "Format3",
        "<key>textureRect</key><string>{{1,2},{3,4}}</string><key>spriteOffset</key><string>{0.5,-0.5}</"
        "string>"
        "<key>textureRotated</key><true/><key>spriteSourceSize</key><string>{5,6}</string>"
        "<key>spriteSize</key><string>{3,4}</string><key>aliases</key><array/>",
        "3", { 1, 2, 3, 4 }, true, { 0.5f, -0.5f }, { 5, 6 } },
};

// FrameCacheTest is already a Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FrameFormats : public FrameCacheTest, public ::testing::WithParamInterface<FormatCase> { };

// Writes a one-frame sheet from the parameter and loads it by full path, while its texture is
// still found by bare name.
TEST_P(FrameFormats, ReadsRectRotationOffsetAndOriginalSize)
{
    const FormatCase& c = GetParam();
    writeFile(m_dir.file("f.plist"),
        plist(std::string("<key>f.png</key><dict>") + c.frameKeys + "</dict>",
            std::string("<key>format</key><integer>") + c.format
                + "</integer><key>textureFileName</key><string>sheet.png</string>"));
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(m_dir.file("f.plist"));
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance().spriteFrameByName("f.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRect(), c.rect);
    EXPECT_EQ(frame->isRotated(), c.rotated);
    EXPECT_EQ(frame->getOffset(), c.offset);
    EXPECT_EQ(frame->getOriginalSize(), c.original);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FrameFormats, ::testing::ValuesIn(kFormats),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FrameCacheTest, TrimmedFrameSitsInsideItsOriginalSize)
{
    writeFile(m_dir.file("trim.plist"),
        plist("<key>t.png</key><dict><key>frame</key><string>{{0,0},{8,4}}</string>"
              "<key>offset</key><string>{1,-1}</string><key>sourceSize</key><string>{12,8}</string></dict>",
            "<key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string>"));
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("trim.plist");
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("t.png");
    ASSERT_NE(sprite, nullptr);
    // The sprite takes the untrimmed size, so an 8 x 4 image in 12 x 8 has margins of (12 - 8) / 2
    // = 2 and (8 - 4) / 2 = 2; the offset (1, -1) makes that (3, 1).
    EXPECT_EQ(sprite->getContentSize(), engine::Size(12, 8));
    // Centred (2, 2) from the corner, moved by the offset.
    EXPECT_EQ(sprite->getOffsetPosition(), engine::Point(3, 1));
    // Flipping mirrors the x offset as well: 2 - 1 = 1, with y unchanged.
    sprite->setFlipX(true);
    EXPECT_EQ(sprite->getOffsetPosition(), engine::Point(1, 1));
}

TEST_F(FrameCacheTest, RemoveUnusedKeepsPinnedFramesAndTheirTexture)
{
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile("sheet.plist");
    engine::SpriteFrame* pinned = cache.spriteFrameByName("sheet.swf1.png");
    // This retain is what makes the frame count as used; turned.png is held by the cache alone and
    // goes.
    pinned->retain();
    cache.removeUnusedSpriteFrames();
    EXPECT_EQ(cache.spriteFrameByName("sheet.swf1.png"), pinned);
    EXPECT_EQ(cache.spriteFrameByName("turned.png"), nullptr);
    // The pinned frame holds the sheet's texture through a texture purge.
    engine::TextureCache::getInstance().removeUnusedTextures();
    EXPECT_EQ(engine::TextureCache::getInstance().textureForKey("sheet.png"), pinned->getTexture());
    // Reading the sheet again brings the dropped frame back and keeps the pinned one.
    cache.addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(cache.spriteFrameByName("turned.png"), nullptr);
    // The same pointer as before: reading a sheet again does not replace a frame the cache still
    // has.
    EXPECT_EQ(cache.spriteFrameByName("sheet.swf1.png"), pinned);
    // Removal by sheet does not spare frames held elsewhere, so the count falls to 0 while pinned
    // stays valid until its release below.
    cache.removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(cache.count(), 0u);
    pinned->release();
}

// Both failures leave the cache empty; a sheet whose texture cannot be loaded adds none of its
// frames, though the list itself was readable.
TEST_F(FrameCacheTest, MissingSheetOrTextureIsLoggedAndAddsNothing)
{
    testsupport::LogCapture logs;
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile("absent.plist");
    EXPECT_TRUE(logs.contains("SpriteFrameCache: cannot read sheet absent.plist"));
    writeFile(m_dir.file("orphan.plist"),
        plist("<key>o.png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>",
            "<key>textureFileName</key><string>gone.png</string>"));
    cache.addSpriteFramesWithFile("orphan.plist");
    EXPECT_TRUE(logs.contains("SpriteFrameCache: cannot load texture gone.png of sheet orphan.plist"));
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(FrameCacheTest, PropertyListGivesNestedEngineValues)
{
    writeFile(m_dir.file("values.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
        "<key>name</key><string>天</string><key>count</key><integer>-12</integer>"
        "<key>ratio</key><real>0.5</real><key>on</key><true/>"
        "<key>list</key><array><string>a</string><dict><key>k</key><string>v</string></dict></array>"
        "</dict></plist>");
    engine::Dictionary* dict = engine::dictionaryWithContentsOfFile("values.plist");
    ASSERT_NE(dict, nullptr);
    // Numbers and booleans come back as strings, -12 as "-12" and a true element as "true", which
    // is why the plain cast to StringObject holds here. The key must be present, for the result is
    // used at once.
    auto text = [&](const char* key) {
        return static_cast<engine::StringObject*>(dict->objectForKey(key))->getString();
    };
    EXPECT_EQ(text("name"), "天");
    EXPECT_EQ(text("count"), "-12");
    EXPECT_EQ(text("ratio"), "0.5");
    EXPECT_EQ(text("on"), "true");
    auto* list = dynamic_cast<engine::Array*>(dict->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2u);
    auto* inner = dynamic_cast<engine::Dictionary*>(list->objectAtIndex(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(static_cast<engine::StringObject*>(inner->objectForKey("k"))->getString(), "v");

    testsupport::LogCapture logs;
    // A list whose root is an array is well-formed but is still refused, with null and a message
    // of its own; an unreadable file gives another message.
    writeFile(m_dir.file("array.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    EXPECT_EQ(engine::dictionaryWithContentsOfFile("array.plist"), nullptr);
    EXPECT_TRUE(logs.contains("PropertyList: array.plist is not a property-list dictionary"));
    EXPECT_EQ(engine::dictionaryWithContentsOfFile("none.plist"), nullptr);
    EXPECT_TRUE(logs.contains("PropertyList: cannot read none.plist"));
}

} // namespace
