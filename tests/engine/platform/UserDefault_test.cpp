#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using engine::UserDefault;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath(m_temp.str());
        UserDefault::purge();
    }
    void TearDown() override
    {
        UserDefault::purge();
        engine::FileUtils::destroyInstance();
    }
    std::string storeText() const
    {
        std::ifstream in(UserDefault::getStorePath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::TempFolder m_temp;
};

TEST_F(UserDefaultTest, FlushedValuesSurviveAReload)
{
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("ORI_RES_VER_STOREKEY"), "");
    EXPECT_EQ(store->getIntegerForKey("realFileSizeBackup"), 0);
    store->setStringForKey("ORI_RES_VER_STOREKEY", "m1.0.01");
    store->setStringForKey("tricky", "a=b\nc\\d\r");
    store->setStringForKey("key=with\nbreaks", "v");
    store->setIntegerForKey("realFileSizeBackup", -123456);
    store->setBoolForKey("flag", true);
    store->setFloatForKey("f", 0.1f);
    store->setDoubleForKey("d", 1.0 / 3.0);
    ASSERT_TRUE(store->flush());

    UserDefault::purge();
    store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
    EXPECT_EQ(store->getStringForKey("tricky"), "a=b\nc\\d\r");
    EXPECT_EQ(store->getStringForKey("key=with\nbreaks"), "v");
    EXPECT_EQ(store->getIntegerForKey("realFileSizeBackup"), -123456);
    EXPECT_TRUE(store->getBoolForKey("flag"));
    EXPECT_EQ(store->getFloatForKey("f"), 0.1f);
    EXPECT_EQ(store->getDoubleForKey("d"), 1.0 / 3.0);
    EXPECT_EQ(store->getStringForKey("absent", "fallback"), "fallback");
}

TEST_F(UserDefaultTest, FlushReplacesTheStoreThroughATemporaryFile)
{
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("n", 1);
    ASSERT_TRUE(store->flush());
    std::string first = storeText();
    EXPECT_FALSE(std::filesystem::exists(UserDefault::getStorePath() + ".tmp"));

    // A failed write (temporary path blocked by a folder) leaves the old store whole.
    std::filesystem::create_directory(UserDefault::getStorePath() + ".tmp");
    store->setIntegerForKey("n", 2);
    {
        testsupport::LogCapture capture;
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(capture.containsSubstring("UserDefault: can not write"));
    }
    EXPECT_EQ(storeText(), first);
    std::filesystem::remove(UserDefault::getStorePath() + ".tmp");
    EXPECT_TRUE(store->flush());
    UserDefault::purge();
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("n"), 2);
}

TEST_F(UserDefaultTest, CorruptOrTruncatedStoresReadAsEmptyWithALogLine)
{
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("a", "1");
    store->setStringForKey("b", "2");
    ASSERT_TRUE(store->flush());
    const std::string whole = storeText();
    UserDefault::purge();

    const std::string damaged[] = {
        whole.substr(0, whole.size() - 3), // truncated inside the trailer
        whole.substr(0, whole.find("b=")), // truncated before the last entry
        "garbage\x01\x02", // not a store at all
        whole.substr(0, whole.find('\n') + 1) + "no-equals-sign\nend 1\n",
        whole.substr(0, whole.find('\n') + 1) + "bad\\qescape=1\nend 1\n",
        whole + "extra\n", // data after the trailer
        "",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << content;
        testsupport::LogCapture capture;
        UserDefault* reloaded = UserDefault::getInstance();
        EXPECT_EQ(reloaded->getStringForKey("a"), "");
        EXPECT_TRUE(
            capture.contains("UserDefault: ignoring unreadable store " + UserDefault::getStorePath()));
        UserDefault::purge();
    }
}

} // namespace
