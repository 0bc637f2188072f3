/*
 * Saves key and value pairs through UserDefault, drops the instance and reads them back from a
 * store in a temporary folder. FileUtils must have its writable path before the store is first
 * used, and purging is what makes the next getInstance read from disk. Several tests write damaged
 * or varied store text by hand between a purge and a reload. They check which texts are accepted,
 * when the backup is used instead, and when the store counts as unreadable.
 */
#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using engine::UserDefault;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath(m_temp.str());
        // Follows the new writable path, so the first getInstance in a test loads from this test's
        // folder.
        UserDefault::purge();
    }
    void TearDown() override
    {
        UserDefault::purge();
        engine::FileUtils::destroyInstance();
    }
    // Reads in binary so that '\r' and '\n' appear exactly as they are on disk.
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
    // A key that was never set gives an empty string or 0, unless the caller passes a default.
    EXPECT_EQ(store->getStringForKey("ORI_RES_VER_STOREKEY"), "");
    EXPECT_EQ(store->getIntegerForKey("realFileSizeBackup"), 0);
    store->setStringForKey("ORI_RES_VER_STOREKEY", "m1.0.01");
    // Holds the characters with a meaning in a store of "key=value" lines: '=', line breaks and
    // the backslash. They have to be escaped on writing; the next key tests the same for names.
    store->setStringForKey("tricky", "a=b\nc\\d\r");
    store->setStringForKey("key=with\nbreaks", "v");
    store->setIntegerForKey("realFileSizeBackup", -123456);
    store->setBoolForKey("flag", true);
    // Neither 0.1f nor 1/3 is a short binary fraction, and both are compared exactly below, so the
    // stored text must carry enough digits.
    store->setFloatForKey("f", 0.1f);
    store->setDoubleForKey("d", 1.0 / 3.0);
    ASSERT_TRUE(store->flush());

    // Without this the values would come from memory and prove nothing about the file.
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
    // This value stays in memory when the flush fails, so the later flush can still write it.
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

    // In the two made-up entries the trailer "end 1" agrees with the number of lines, so only the
    // missing '=' or the unknown escape makes the store unreadable. Both keep the real first line
    // for the same reason.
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
        // The store was flushed only once, so there is no backup and a damaged text must read as
        // empty.
        std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << content;
        // Must exist before getInstance, which loads the store and logs the failure.
        testsupport::LogCapture capture;
        UserDefault* reloaded = UserDefault::getInstance();
        EXPECT_EQ(reloaded->getStringForKey("a"), "");
        EXPECT_TRUE(
            capture.contains("UserDefault: ignoring unreadable store " + UserDefault::getStorePath()));
        UserDefault::purge();
    }
}

TEST_F(UserDefaultTest, UnambiguousVariationsOfTheFormatAreRead)
{
    UserDefault* store = UserDefault::getInstance();
    // The value has a line break of its own. It is stored escaped, so rewriting the line ends
    // below must not change it.
    store->setStringForKey("a", "1\r\n");
    store->setStringForKey("b", "2");
    ASSERT_TRUE(store->flush());
    const std::string whole = storeText();
    UserDefault::purge();

    // A copy of the store with each '\n' turned into "\r\n".
    std::string crlf;
    for (char c : whole)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string variants[] = {
        crlf, // written on another system or through a text-mode copy
        whole.substr(0, whole.size() - 1), // the final newline lost
        crlf.substr(0, crlf.size() - 2),
    };
    for (const std::string& content : variants) {
        SCOPED_TRACE(content);
        // With no backup, the values can come only from the variant just written.
        std::filesystem::remove(UserDefault::getBackupPath());
        std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << content;
        UserDefault* reloaded = UserDefault::getInstance();
        EXPECT_EQ(reloaded->getStringForKey("a"), "1\r\n");
        EXPECT_EQ(reloaded->getStringForKey("b"), "2");
        EXPECT_FALSE(reloaded->isUnreadable());
        UserDefault::purge();
    }
}

TEST_F(UserDefaultTest, StoresWithoutAChecksumAreRead)
{
    // The trailer holds only the entry count, 1, and must still be accepted.
    std::ofstream(UserDefault::getStorePath(), std::ios::binary)
        << "courtside-userdefault 1\nORI_RES_VER_STOREKEY=m1.0.01\nend 1\n";
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
}

// A damaged store falls back to the one before the last flush, whatever the damage:
// every single byte of the store replaced by a stray one, or an entry lost.
TEST_F(UserDefaultTest, ADamagedStoreFallsBackToTheBackup)
{
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("ORI_RES_VER_STOREKEY", "m1.0.01");
    store->setIntegerForKey("n", 1);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(std::filesystem::exists(UserDefault::getBackupPath())); // nothing before
    // The second flush turns the store with n=1 into the backup, so reading 1 later shows that the
    // backup was used, and reading 2 that the damage went unnoticed.
    store->setIntegerForKey("n", 2);
    ASSERT_TRUE(store->flush());
    const std::string whole = storeText();
    UserDefault::purge();

    std::vector<std::string> damaged;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::string one = whole;
        // Picks a byte that surely differs from the one replaced, so each text is really damaged.
        one[i] = one[i] == '\x01' ? '\x02' : '\x01';
        damaged.push_back(one);
    }
    // Drops the entry "n" but keeps the trailer, whose count is now one too high.
    damaged.push_back(whole.substr(0, whole.find("n=")) + whole.substr(whole.find("end "))); // count
    // Renames "n" to "m". The count and the line format still fit, so only the checksum can reveal
    // the change.
    damaged.push_back(whole.substr(0, whole.find("n=")) + "m=2\n" + whole.substr(whole.find("end ")));
    for (const std::string& content : damaged) {
        // Only the store is overwritten; the same backup serves each round.
        std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << content;
        testsupport::LogCapture capture;
        UserDefault* reloaded = UserDefault::getInstance();
        EXPECT_EQ(reloaded->getIntegerForKey("n"), 1) << content;
        EXPECT_EQ(reloaded->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01") << content;
        EXPECT_TRUE(
            capture.contains("UserDefault: ignoring unreadable store " + UserDefault::getStorePath()));
        EXPECT_TRUE(
            capture.contains("UserDefault: reading the backup store " + UserDefault::getBackupPath()));
        // A store read from its backup counts as readable, though the store file itself was
        // damaged.
        EXPECT_FALSE(reloaded->isUnreadable());
        UserDefault::purge();
    }

    // Reading from the backup and flushing again keeps that backup as the one before.
    std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << "garbage";
    store = UserDefault::getInstance();
    store->setIntegerForKey("n", 3);
    // This flush must not copy the garbage over the backup, or the last good values would be lost.
    ASSERT_TRUE(store->flush());
    // Cuts the store holding n=3 short, so the next load needs the backup, which still says 1.
    std::filesystem::resize_file(UserDefault::getStorePath(), 10);
    UserDefault::purge();
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("n"), 1);
}

TEST_F(UserDefaultTest, NeitherStoreNorBackupReadableIsReportedAsUnreadable)
{
    UserDefault* store = UserDefault::getInstance();
    EXPECT_FALSE(store->isUnreadable()); // no store at all is a first start
    store->setIntegerForKey("n", 1);
    ASSERT_TRUE(store->flush());
    store->setIntegerForKey("n", 2);
    ASSERT_TRUE(store->flush());
    UserDefault::purge();
    std::ofstream(UserDefault::getStorePath(), std::ios::binary | std::ios::trunc) << "x";
    std::ofstream(UserDefault::getBackupPath(), std::ios::binary | std::ios::trunc) << "y";
    store = UserDefault::getInstance();
    EXPECT_TRUE(store->isUnreadable());
    // With nothing readable, the caller's default is returned.
    EXPECT_EQ(store->getIntegerForKey("n", -1), -1);
    UserDefault::purge();
    std::filesystem::remove(UserDefault::getStorePath());
    // A missing store with a damaged backup isn't taken for a first start, because the backup
    // shows that data once existed.
    EXPECT_TRUE(UserDefault::getInstance()->isUnreadable()); // the backup alone, damaged
}

} // namespace
