#include "host/UtilExt.h"

#include "engine/crypto/Xxtea.h"
#include "engine/platform/FileUtils.h"
#include "host/TempFolder.h"
#include "support/LogCapture.h"
#include "util/util_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kConfig = "{\"arena\":\"north\",\"courts\":[1,2,3],\"night\":true}";

std::string encrypted(const std::string& text, const std::string& key)
{
    const std::vector<std::uint8_t> plain(text.begin(), text.end());
    const auto cipher =
        engine::xxteaEncrypt(plain, engine::makeXxteaKey(key), engine::XxteaLayout::WithLength);
    return {cipher.begin(), cipher.end()};
}

class GetConfigByName : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* files = engine::FileUtils::getInstance();
        m_savedPaths = files->getSearchPaths();
        files->setSearchPaths({m_folder.str() + "/config"});
    }
    void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths); }

    std::unique_ptr<util_json> read(const std::string& name, const std::string& content, bool encryptedFlag)
    {
        m_folder.write("config/" + name, content);
        return std::unique_ptr<util_json>(getConfigByName(name.c_str(), encryptedFlag));
    }

    hosttest::TempFolder m_folder;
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
    const Case cases[] = {
        {"encrypted with the game key", encrypted(kConfig, getGameTeaKey()), true, true},
        {"plain file with the flag set", kConfig + "\n", true, true},
        {"plain file without the flag", kConfig, false, true},
        {"encrypted with another key", encrypted(kConfig, "not-the-game-key"), true, false},
        {"encrypted but read as plain", encrypted(kConfig, getGameTeaKey()), false, false},
        {"plain garbage with the flag set", "\x01\x02 not json at all", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto json = read("game.json", c.content, c.encryptedFlag);
        ASSERT_NE(json, nullptr);
        if (c.parsed) {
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
    for (const char* text : {"[1]", "[12]", "[123]", "[1234]", "{\"a\":\"\xc3\xa9\"}"}) {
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

    m_folder.write("config/empty.json", "");
    EXPECT_EQ(getConfigByName("empty.json", false), nullptr);
    EXPECT_TRUE(log.contains("getConfigByName can not get file data of empty.json"));
}

TEST_F(GetConfigByName, AbsolutePathsWorkToo)
{
    const auto file = m_folder.write("elsewhere/abs.json", encrypted(kConfig, getGameTeaKey()));
    std::unique_ptr<util_json> json(getConfigByName(file.c_str(), true));
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getNodeWithKey("arena")->toStr(), "north");
}
