/*
 * Loads small solid images from a temporary folder through the texture cache and checks identity,
 * pixels, lifetime and reloading. Each test starts with an empty cache whose relative names
 * resolve in that folder, so the counts and the log lines depend only on what the test itself
 * loads. Textures are read back from GL, which shows what was really uploaded.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

// Gives each test a context, an empty cache and a resource root of its own. The cache and the file
// utilities are process-wide, so both are reset on the way in and on the way out.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the textures go while the
        // context and the folder still exist.
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setResourceRoot("");
    }

    HeadlessGL m_gl { 8, 8 };
    TempFolder m_dir;
};

TEST_F(TextureCacheTest, SameFileGivesTheSameTexturePremultiplied)
{
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("half.png"), 2, 2, { 200, 100, 50, 128 }));
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    engine::Texture2D* a = cache.addImage("half.png");
    ASSERT_NE(a, nullptr);
    // The relative name and the full path lead to one entry, so a file is not uploaded twice for
    // being named in two ways.
    EXPECT_EQ(cache.addImage(m_dir.file("half.png")), a); // the full path is the key
    EXPECT_EQ(cache.textureForKey("half.png"), a);
    EXPECT_EQ(a->getPixelsWide(), 2);
    EXPECT_EQ(a->getContentSize(), engine::Size(2, 2));
    EXPECT_TRUE(a->hasPremultipliedAlpha());
    auto pixels = testsupport::readTexture(a->getName(), 2, 2);
    // Premultiplying scales each colour by alpha: 200 x 128 / 255 is about 100, 100 gives 50 and
    // 50 gives 25. The tolerance of 1 allows for rounding either way, while alpha itself stays at
    // 128.
    EXPECT_NEAR(pixels[0], 100, 1);
    EXPECT_NEAR(pixels[1], 50, 1);
    EXPECT_NEAR(pixels[2], 25, 1);
    EXPECT_EQ(pixels[3], 128);
}

TEST_F(TextureCacheTest, MissingOrBrokenFileGivesNullAndNamesTheFile)
{
    testsupport::LogCapture logs;
    EXPECT_EQ(engine::TextureCache::getInstance().addImage("nowhere.png"), nullptr);
    EXPECT_TRUE(logs.contains("TextureCache: cannot load image nowhere.png"));
    // A failed load must leave no entry behind.
    EXPECT_EQ(engine::TextureCache::getInstance().count(), 0u);
}

TEST_F(TextureCacheTest, FolderInPlaceOfAnImageGivesNullNotAnException)
{
    // A folder passes a plain test for existence but cannot be read as a file, so this takes
    // another path than a missing name does.
    std::filesystem::create_directory(m_dir.file("folder.png"));
    testsupport::LogCapture logs;
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    EXPECT_EQ(cache.addImage("folder.png"), nullptr);
    EXPECT_TRUE(logs.contains("TextureCache: cannot load image folder.png"));
    EXPECT_EQ(cache.addImage("."), nullptr);

    // A texture whose file became a folder before a context loss reloads blank.
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("swapped.png"), 1, 1, { 1, 2, 3, 255 }));
    engine::Texture2D* texture = cache.addImage("swapped.png");
    ASSERT_NE(texture, nullptr);
    std::filesystem::remove(m_dir.file("swapped.png"));
    std::filesystem::create_directory(m_dir.file("swapped.png"));
    EXPECT_FALSE(texture->reload());
    // The reload reports failure, yet the texture keeps a usable GL name, so sprites that hold it
    // can still bind it.
    EXPECT_NE(texture->getName(), 0u);
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsRetainedTextures)
{
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("kept.png"), 1, 1, { 1, 2, 3, 255 }));
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("dropped.png"), 1, 1, { 1, 2, 3, 255 }));
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    engine::Texture2D* kept = cache.addImage("kept.png");
    ASSERT_NE(cache.addImage("dropped.png"), nullptr);
    // This second reference, besides the cache's own, is what marks the texture as in use.
    kept->retain();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.textureForKey("kept.png"), kept);
    EXPECT_EQ(cache.textureForKey("dropped.png"), nullptr);
    EXPECT_EQ(cache.count(), 1u);
    // Once released by its user the texture is unused too.
    kept->release();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(TextureCacheTest, ReloadUploadsTheFileAgain)
{
    ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("red.png"), 2, 2, { 255, 0, 0, 255 }));
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    engine::Texture2D* texture = cache.addImage("red.png");
    ASSERT_NE(texture, nullptr);
    // A texture not in the cache (a label's, a render target's) keeps its size.
    auto* own = new engine::Texture2D();
    // Null data makes a texture with a size but no pixels to restore; the uneven 4 x 3 would show
    // up width and height being swapped on reload.
    ASSERT_TRUE(own->initWithData(nullptr, engine::Texture2D::PixelFormat::RGBA8888, 4, 3));
    cache.reloadAllTextures();
    EXPECT_NE(texture->getName(), 0u);
    // The name is asked for after the reload and not kept from before it, since the reload may
    // have made a new GL object.
    auto pixels = testsupport::readTexture(texture->getName(), 2, 2);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_NE(own->getName(), 0u);
    EXPECT_EQ(own->getPixelsWide(), 4);
    EXPECT_EQ(own->getPixelsHigh(), 3);
    own->release();
}

} // namespace
