/*
 * Checks config reading, the game key, alpha lookup in PNG files and exitGame through their C++
 * functions. The fixture makes the config folder inside a temporary folder the only search path,
 * and the tests write their input there and load it back by bare name. The image tests reuse that
 * fixture. The shared FileUtils gets its old paths back after each test.
 */
#include "host/UtilExt.h"

#include "engine/crypto/Xxtea.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"
#include "util/util_json.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kConfig = "{\"arena\":\"north\",\"courts\":[1,2,3],\"night\":true}";

// The cipher text may contain zero bytes, so it is carried by iterator range and never as a C
// string.
std::string encrypted(const std::string& text, const std::string& key)
{
    const std::vector<std::uint8_t> plain(text.begin(), text.end());
    const auto cipher
        = engine::xxteaEncrypt(plain, engine::makeXxteaKey(key), engine::XxteaLayout::WithLength);
    return { cipher.begin(), cipher.end() };
}

class GetConfigByName : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* files = engine::FileUtils::getInstance();
        m_savedPaths = files->getSearchPaths();
        // Only the config subfolder is searched, so a file written elsewhere in the temporary
        // folder cannot be found by name.
        files->setSearchPaths({ m_folder.str() + "/config" });
    }
    void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths); }

    std::unique_ptr<util_json> read(const std::string& name, const std::string& content, bool encryptedFlag)
    {
        m_folder.write("config/" + name, content);
        // The caller of getConfigByName owns the raw pointer, and the unique_ptr deletes it even
        // when an assertion ends the test early.
        return std::unique_ptr<util_json>(getConfigByName(name.c_str(), encryptedFlag));
    }

    testsupport::TempFolder m_folder;
    std::vector<std::string> m_savedPaths;
};

} // namespace

TEST(UtilExt, GameTeaKeyIsTheBuildSetting)
{
    EXPECT_EQ(getGameTeaKey(), COURTSIDE_GAME_TEA_KEY);
}

TEST_F(GetConfigByName, ReadsEncryptedAndPlainFiles)
{
    struct Case {
        const char* what;
        std::string content;
        bool encryptedFlag;
        bool parsed;
    };
    // The flag allows decryption but does not demand it, since a plain file still parses with the
    // flag set. A wrong key, a missing flag or garbage leaves a document in the error state.
    const Case cases[] = {
        { "encrypted with the game key", encrypted(kConfig, getGameTeaKey()), true, true },
        { "plain file with the flag set", kConfig + "\n", true, true },
        { "plain file without the flag", kConfig, false, true },
        { "encrypted with another key", encrypted(kConfig, "not-the-game-key"), true, false },
        { "encrypted but read as plain", encrypted(kConfig, getGameTeaKey()), false, false },
        { "plain garbage with the flag set", "\x01\x02 not json at all", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto json = read("game.json", c.content, c.encryptedFlag);
        // Unparsable content still gives a document; null is the answer when there is no file data
        // at all.
        ASSERT_NE(json, nullptr);
        if (c.parsed) {
            // The second case ends in a line feed that must not appear in the formatted text.
            EXPECT_EQ(json->getFormatBuffer(), kConfig);
            EXPECT_EQ(json->getNodeWithKey("courts")->getNodeCount(), 3);
        } else {
            EXPECT_TRUE(json->isEmpty());
            EXPECT_EQ(json->nodeType(), util_json::EError);
        }
    }
}

TEST_F(GetConfigByName, EncryptedFileOfEveryPaddingLengthReadsBack)
{
    // The plaintext length decides the padding of the last word; all four cases.
    for (const char* text : { "[1]", "[12]", "[123]", "[1234]", "{\"a\":\"\xc3\xa9\"}" }) {
        // The first four texts have 3, 4, 5 and 6 bytes, so their lengths modulo 4 are 3, 0, 1 and
        // 2. The last has 10 bytes, two of which form one UTF-8 character that must come back
        // unescaped.
        SCOPED_TRACE(text);
        auto json = read("pad.json", encrypted(text, getGameTeaKey()), true);
        ASSERT_NE(json, nullptr);
        EXPECT_EQ(json->getFormatBuffer(), text);
    }
}

TEST_F(GetConfigByName, MissingOrEmptyFileGivesNullAndTheLogLine)
{
    testsupport::LogCapture log;
    EXPECT_EQ(getConfigByName("missing.json", true), nullptr);
    EXPECT_TRUE(log.contains("getConfigByName can not get file data of missing.json"));

    // An empty file exists but holds no data, and it is reported exactly like a missing one.
    m_folder.write("config/empty.json", "");
    EXPECT_EQ(getConfigByName("empty.json", false), nullptr);
    EXPECT_TRUE(log.contains("getConfigByName can not get file data of empty.json"));
}

TEST_F(GetConfigByName, AbsolutePathsWorkToo)
{
    // The elsewhere folder is outside the search path, so only the full path returned by write can
    // lead to this file.
    const auto file = m_folder.write("elsewhere/abs.json", encrypted(kConfig, getGameTeaKey()));
    std::unique_ptr<util_json> json(getConfigByName(file.c_str(), true));
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getNodeWithKey("arena")->toStr(), "north");
}

namespace {

// Writes a PNG of width × height whose pixel (x, y) has alpha x + 10 y (RGBA), or an RGB
// PNG without alpha.
void writePng(const std::string& path, int width, int height, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    std::vector<png_byte> pixels(std::size_t(width * height * channels), 0x80);
    if (withAlpha) {
        // Alpha is the fourth byte of each pixel. In a 4 × 3 image, pixel (3, 2) is number 11, its
        // alpha sits at index 47, the last of 48 bytes, and its value is 23.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t((y * width + x) * 4 + 3)] = png_byte(x + 10 * y);
    }
    // libpng does not create folders, so the parent has to exist before the write.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride of 0 means tightly packed rows. A failing ASSERT here leaves only this
    // helper, not the test that called it.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

class ImageAlpha : public GetConfigByName { };

} // namespace

TEST_F(ImageAlpha, ReadsThePixelOrGivesMinusOne)
{
    writePng(m_folder.str() + "/config/alpha.png", 4, 3, true);
    struct Case {
        engine::Point point;
        int alpha;
    };
    // Coordinates are cut towards zero: (2.9, 1.9) reads pixel (2, 1) with alpha 12, and (-0.5, 0)
    // reads pixel (0, 0). Width 4 and height 3 are the first values outside. 1e30 does not fit an
    // int, and C++ leaves that conversion undefined, so it too must give -1.
    const Case cases[] = {
        { { 0, 0 }, 0 },
        { { 3, 0 }, 3 },
        { { 0, 2 }, 20 },
        { { 3, 2 }, 23 },
        { { 2.9f, 1.9f }, 12 },
        { { -0.5f, 0 }, 0 },
        { { 4, 0 }, -1 },
        { { 0, 3 }, -1 },
        { { -1, 0 }, -1 },
        { { 0, -1 }, -1 },
        { { 1e30f, 0 }, -1 },
        { { 0, -1e30f }, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(getImageAlphaByFileNameAndPoint("alpha.png", c.point), c.alpha);
    }
}

TEST_F(ImageAlpha, UnreadableOrAlphaLessImagesGiveMinusOne)
{
    writePng(m_folder.str() + "/config/opaque.png", 2, 2, false);
    m_folder.write("config/broken.png", "\x89PNG not really");
    // The point lies inside the 2 × 2 image, so -1 can only come from the absent alpha channel.
    EXPECT_EQ(getImageAlphaByFileNameAndPoint("opaque.png", { 0, 0 }), -1);
    EXPECT_EQ(getImageAlphaByFileNameAndPoint("broken.png", { 0, 0 }), -1);
    EXPECT_EQ(getImageAlphaByFileNameAndPoint("missing.png", { 0, 0 }), -1);
    EXPECT_EQ(getImageAlphaByFileNameAndPoint(nullptr, { 0, 0 }), -1);
}

TEST(UtilExtDeathTest, ExitGameEndsTheDirector)
{
    // In a child process: the director is a process-wide singleton other tests use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the director reports that it has ended once exitGame has
    // returned. The threadsafe style runs the test program afresh for that child.
    EXPECT_EXIT(
        {
            exitGame();
            std::exit(engine::Director::getInstance()->isEnded() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
