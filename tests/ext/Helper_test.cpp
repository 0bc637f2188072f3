/*
 * Checks how messages queued in the download client's Helper become calls to a Lua handler. A test
 * posts messages, runs frames, and compares the lines the handler recorded; one message is taken
 * per frame, in posting order. The client is a singleton whose Helper starts out paused in the
 * scheduler and is paused again by a success, so delivery must be resumed before frames have an
 * effect. Destroying the client also frees its Helper and whatever is still queued, after which a
 * test has to fetch the client again before posting.
 */
#include "engine/director/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/scheduler/Scheduler.h"
#include "ext/DownloadMessage.h"
#include "ext/DownloadRequest.h"
#include "ext/DownloadResponse.h"
#include "ext/ExtDownloadClient.h"
#include "ext/Helper.h"

#include "ext/support/ArchiveMaker.h"
#include "ext/support/DownloadWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::DownloadWorld;
using Lines = std::vector<std::string>;

namespace {

// Messages posted straight into the client's Helper, as the worker posts them, and
// delivered by real frames to a real Lua handler.
class HelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_client = ExtDownloadClient::getInstance();
        // A new client doesn't deliver until its Helper is resumed; without this line the frames
        // in the tests would leave the queue untouched.
        scheduler()->resumeTarget(m_client->getHelper());
    }
    static engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

    // The meaning of a and b depends on the type. For states and errors a is the code and b the
    // number passed along with it; for the other types a is the amount done and b the total. The
    // queue takes over the message, so nothing is deleted here.
    void post(int type, int a, int b)
    {
        if (type == _Message::kState || type == _Message::kError)
            m_client->getHelper()->sendMessage(
                new _Message { type, _Message::CodePayload { a, m_client, b } });
        else
            m_client->getHelper()->sendMessage(
                new _Message { type, _Message::ProgressPayload { a, b, m_client } });
    }
    // The response is built from the request first, and only then is this function's own reference
    // to the request released. The extension of savePath matters, since a success deletes a .zip
    // file.
    void postSuccess(const std::string& savePath)
    {
        auto* request = new DownloadRequest();
        request->setSavePath(savePath.c_str());
        auto* response = new DownloadResponse(request);
        request->release();
        m_client->getHelper()->sendMessage(
            new _Message { _Message::kSuccess, _Message::SuccessPayload { response, m_client } });
    }

    DownloadWorld m_world;
    // Not owned, and left dangling once destroyInstance has run, so a test that destroys the
    // client must set it again before using post.
    ExtDownloadClient* m_client = nullptr;
};

struct DeliveryCase {
    int type;
    int a;
    int b;
    const char* line;
};

TEST_F(HelperTest, EachMessageReachesTheScriptWithItsArguments)
{
    // Progress lines give percent, total, amount done. The percentage is cut, not rounded: 999 of
    // 1000 is 99, and 2 of 3 is 66. A total of 0 or a negative amount gives 0 percent, while the
    // raw numbers are still passed on. Codes outside the known range get a name of their own
    // instead of being dropped.
    const DeliveryCase cases[] = {
        { _Message::kDownloadProgress, 250, 1000, "downloadProgress 25 1000 250" },
        { _Message::kDownloadProgress, 1, 3, "downloadProgress 33 3 1" },
        { _Message::kDownloadProgress, 999, 1000, "downloadProgress 99 1000 999" },
        { _Message::kDownloadProgress, 1000, 1000, "downloadProgress 100 1000 1000" },
        { _Message::kDownloadProgress, 5, 0, "downloadProgress 0 0 5" },
        { _Message::kDownloadProgress, -20, 1000, "downloadProgress 0 1000 -20" },
        { _Message::kUncompressProgress, 2, 3, "uncompressProgress 66 3 2" },
        { _Message::kState, 0, 4242, "state downloadStart 4242 0" },
        { _Message::kState, 1, 0, "state downloadDone 0 0" },
        { _Message::kState, 2, 17, "state uncompressStart 17 0" },
        { _Message::kState, 3, 0, "state uncompressDone 0 0" },
        { _Message::kState, 9, 1, "state stateUnknown 1 0" },
        { _Message::kError, 0, 0, "error errorCreateFile 0 0" },
        { _Message::kError, 1, 0, "error errorCreateDir 0 0" },
        { _Message::kError, 2, 0, "error errorNetwork 0 0" },
        { _Message::kError, 3, 0, "error errorUrl 0 0" },
        { _Message::kError, 4, 7, "error errorUncompress 7 0" },
        { _Message::kError, 5, 0, "error errorDownFileNotFound 0 0" },
        { _Message::kError, 6, 0, "error errorRenameFileName 0 0" },
        { _Message::kError, 7, 0, "error errorCurlInit 0 0" },
        { _Message::kError, 8, 0, "error errorRequest 0 0" },
        { _Message::kError, 9, 0, "error errorInitThread 0 0" },
        { _Message::kError, 10, 0, "error errorUnknown 0 0" },
        { _Message::kError, -1, 0, "error errorUnknown 0 0" },
    };
    ASSERT_TRUE(m_world.registerHandler());
    Lines expected;
    for (const auto& c : cases) {
        post(c.type, c.a, c.b);
        expected.push_back(c.line);
    }
    m_client->getHelper()->sendMessage(
        new _Message { 99, _Message::CodePayload { 0, m_client, 0 } }); // unknown: dropped

    // One message per frame, in posting order.
    m_world.frames(1);
    EXPECT_EQ(m_world.events(), Lines { expected.front() });
    // After the first frame, as many messages are left as there are cases, counting the unknown
    // one at the end. The extra frame is spare and must add no event.
    m_world.frames(static_cast<int>(std::size(cases)) + 1);
    EXPECT_EQ(m_world.events(), expected);
    EXPECT_EQ(Helper::pendingMessages(), 0u);
}

TEST_F(HelperTest, RememberedLengthIsStoredOnlyWhenAHandlerHearsIt)
{
    // Code 4 carries a file length. With no handler registered the message is used up without
    // storing 5555, so the key still reads as 0.
    post(_Message::kState, 4, 5555);
    m_world.frames(2);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("realFileSizeBackup"), 0);

    ASSERT_TRUE(m_world.registerHandler());
    post(_Message::kState, 4, 7777);
    m_world.frames(2);
    EXPECT_EQ(m_world.events(), Lines { "state saveRealFileSizeBackup 7777 0" });
    engine::UserDefault::purge(); // the value must have reached the disk
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("realFileSizeBackup"), 7777);
}

TEST_F(HelperTest, SuccessDeletesTheArchivePausesAndHoldsBackWhatFollows)
{
    ASSERT_TRUE(m_world.registerHandler());
    const std::string archive = m_world.folder().file("done.zip");
    const std::string plain = m_world.folder().file("done.txt");
    testsupport::writeFileBytes(archive, "zip bytes");
    testsupport::writeFileBytes(plain, "plain bytes");
    postSuccess(archive);
    // Queued behind the success. It must stay pending through all five frames, because delivering
    // the success pauses the Helper.
    post(_Message::kState, 1, 0);
    m_world.frames(5);

    EXPECT_EQ(m_world.events(), Lines { "success success" });
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(scheduler()->isTargetPaused(m_client->getHelper()));
    EXPECT_EQ(Helper::pendingMessages(), 1u);

    scheduler()->resumeTarget(m_client->getHelper());
    // Joins the queue behind the held state message, so after the resume both arrive in order. Its
    // .txt file must survive, unlike the archive.
    postSuccess(plain); // not an archive: kept
    m_world.frames(5);
    EXPECT_EQ(m_world.events(), (Lines { "success success", "state downloadDone 0 0", "success success" }));
    EXPECT_EQ(testsupport::readFileBytes(plain), "plain bytes");
}

TEST_F(HelperTest, MissingArchiveOnSuccessIsOnlyLogged)
{
    ASSERT_TRUE(m_world.registerHandler());
    const std::string archive = m_world.folder().file("gone.zip");
    // No file was ever written at this path, so the deletion fails. The script must still hear of
    // the success, and the log must name the path.
    postSuccess(archive);
    m_world.frames(1);
    EXPECT_EQ(m_world.events(), Lines { "success success" });
    EXPECT_TRUE(m_world.logs().contains("can not remove downloaded zip file " + archive));
}

TEST_F(HelperTest, HandlerThatDestroysTheClientEndsDeliveryCleanly)
{
    // Replaces the recording function before it is registered. Assigning select(1, ...) to a
    // single slot keeps just the first argument, so the event reads 'state' alone.
    ASSERT_TRUE(m_world.lua(
        "function record(...) events[#events + 1] = select(1, ...) ExtDownloadClient:destroyInstance() end"));
    ASSERT_TRUE(m_world.registerHandler());
    post(_Message::kState, 0, 1);
    post(_Message::kState, 1, 0);
    m_world.frames(3);
    EXPECT_EQ(m_world.events(), Lines { "state" });
    EXPECT_EQ(Helper::pendingMessages(), 0u);
}

// Every kind of event may destroy the client (and with it the Helper delivering it) from
// inside its handler: the delivery ends without touching either, and the events behind
// it go with the client.
TEST_F(HelperTest, AnyEventsHandlerMayDestroyTheClient)
{
    struct Case {
        int type; // -1: a success
        const char* line;
    };
    const Case cases[] = {
        { -1, "success success" },
        { _Message::kState, "state downloadDone 0 0" },
        { _Message::kDownloadProgress, "downloadProgress 50 2 1" },
        { _Message::kUncompressProgress, "uncompressProgress 50 2 1" },
        { _Message::kError, "error errorNetwork 1 0" },
    };
    // Records first and destroys afterwards, so the line is there to compare even though the
    // client is gone when the handler returns.
    ASSERT_TRUE(m_world.lua("function destroying(...) record(...) ExtDownloadClient:destroyInstance() end"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The previous round destroyed the client, so each round needs a new one, with its Helper
        // resumed and the handler registered again.
        m_client = ExtDownloadClient::getInstance();
        scheduler()->resumeTarget(m_client->getHelper());
        ASSERT_TRUE(
            m_world.lua("events = {} ExtDownloadClient:getInstance():registerScriptHandler(destroying)"));
        if (c.type == -1)
            postSuccess(m_world.folder().file("plain.txt"));
        else if (c.type == _Message::kState)
            post(c.type, 1, 0);
        else if (c.type == _Message::kError)
            post(c.type, 2, 1);
        else
            post(c.type, 1, 2);
        // With 1 of 2 done, the progress rounds above report 50 percent.
        post(_Message::kState, 3, 0); // behind it: freed with the client, never delivered
        m_world.frames(3);
        EXPECT_EQ(m_world.events(), Lines { c.line });
        EXPECT_EQ(Helper::pendingMessages(), 0u);
        EXPECT_FALSE(m_world.logs().containsSubstring("[LUA ERROR]"));
    }
}

// The client outlives a script restart; the handler it kept belonged to the closed state.
// It is neither called in the new state nor reported as an unknown id there, and a
// handler of the new state works as before.
TEST_F(HelperTest, HandlerOfAClosedScriptStateIsDroppedSilently)
{
    ASSERT_TRUE(m_world.registerHandler());
    // The script state is replaced while the client lives on, still holding a handler id from the
    // old state. Delivering the next message must reset that id to 0 and record nothing.
    m_world.restartScripts();
    post(_Message::kState, 1, 0);
    m_world.frames(2);
    EXPECT_EQ(m_world.events(), Lines {});
    EXPECT_EQ(m_client->getScriptHandler(), 0);
    EXPECT_FALSE(m_world.logs().containsSubstring("no script handler"));
    EXPECT_FALSE(m_world.logs().containsSubstring("[LUA ERROR]"));

    ASSERT_TRUE(m_world.registerHandler());
    post(_Message::kState, 0, 9);
    m_world.frames(2);
    EXPECT_EQ(m_world.events(), Lines { "state downloadStart 9 0" });
}

TEST_F(HelperTest, MessagesStillQueuedAreFreedWithTheClient)
{
    // No frame runs in this test, so both messages are still queued when the client is destroyed.
    // One carries a response object and the other plain numbers, so two payload kinds are covered.
    postSuccess(m_world.folder().file("never.zip"));
    post(_Message::kDownloadProgress, 1, 2);
    ExtDownloadClient::destroyInstance();
    EXPECT_EQ(Helper::pendingMessages(), 0u);
}

TEST_F(HelperTest, ClientStartsWithDeliveryPaused)
{
    // SetUp has already resumed the first client's Helper, so only a newly made client can show
    // the paused starting state.
    ExtDownloadClient::destroyInstance();
    m_client = ExtDownloadClient::getInstance();
    ASSERT_TRUE(m_world.registerHandler());
    post(_Message::kState, 1, 0);
    m_world.frames(3);
    EXPECT_TRUE(m_world.events().empty());
    EXPECT_TRUE(scheduler()->isTargetPaused(m_client->getHelper()));
}

} // namespace
