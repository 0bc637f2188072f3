/*
 * Runs Lua snippets against the functions declared in host/UtilExt.h, to check what a script sees
 * of them. The fixture points the file search path at a temporary folder for one test and puts the
 * old paths back afterwards, because FileUtils is shared by the whole process. The tests compare
 * the returned text, the error message or the log line.
 */
#include "engine/crypto/Xxtea.h"
#include "engine/platform/FileUtils.h"
#include "host/LuaModuleState.h"
#include "support/TempFolder.h"
#include "host/UtilExt.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class UtilExtScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({ m_folder.str() });
    }
    void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths); }

    testsupport::TempFolder m_folder;
    std::vector<std::string> m_savedPaths;
    hosttest::LuaModuleState m_lua;
};

} // namespace

TEST_F(UtilExtScript, GetConfigByNameGivesAScriptOwnedDocument)
{
    const std::string text = "{\"court\":\"west\",\"hoops\":2}";
    const auto cipher = engine::xxteaEncrypt(std::vector<std::uint8_t>(text.begin(), text.end()),
        engine::makeXxteaKey(getGameTeaKey()), engine::XxteaLayout::WithLength);
    m_folder.write("court.dat", std::string(cipher.begin(), cipher.end()));
    // The script owns the returned document, so it has to call delete itself. The string node and
    // the integer node join to west and 2.
    EXPECT_EQ(m_lua.run("local j = getConfigByName('court.dat', true)"
                        " local s = j:getNodeWithKey('court'):toStr() .. j:getNodeWithKey('hoops'):toInt()"
                        " j:delete() return s"),
        "west2");
}

TEST_F(UtilExtScript, MissingConfigIsNil)
{
    testsupport::LogCapture log;
    EXPECT_EQ(m_lua.run("return tostring(getConfigByName('absent.json', false))"), "nil");
    EXPECT_TRUE(log.contains("getConfigByName can not get file data of absent.json"));
}

TEST_F(UtilExtScript, GameTeaKey)
{
    EXPECT_EQ(m_lua.run("return getGameTeaKey()"), COURTSIDE_GAME_TEA_KEY);
}

TEST_F(UtilExtScript, ImageAlphaTakesAPoint)
{
    // A missing image is an ordinary -1, while a nil point raises a script error that names the
    // function.
    EXPECT_EQ(m_lua.run("return getImageAlphaByFileNameAndPoint('none.png', Point(0, 0))"), "-1");
    EXPECT_NE(m_lua.error("getImageAlphaByFileNameAndPoint('none.png', nil)")
                  .find("error in function 'getImageAlphaByFileNameAndPoint'."),
        std::string::npos);
}
