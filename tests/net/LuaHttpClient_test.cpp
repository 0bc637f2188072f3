/*
 * Drives LuaHttpClient from Lua against nginx and small hand-written servers, and checks both the
 * events the script receives and the files left on disk. The fixture creates a handler and a
 * client in script globals; a test starts a download, pumps frames until a finished or error event
 * arrives, and then compares the event list as one string. Downloads land under root(), and a
 * failed one must leave an older file untouched and no .TEMP file behind. The last test uses the
 * class directly, without a script.
 */
#include "net/LuaHttpClient.h"

#include "net/NetScriptFixture.h"
#include "support/CaptureServer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using nettest::NetScriptFixture;
using testsupport::CaptureServer;
using testsupport::NginxFixture;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string,
// so a comparison with expected content also fails for a missing file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LuaHttpClientTest : public NetScriptFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to come first, because run needs the script state it prepares.
        NetScriptFixture::SetUp();
        // Events as lines "started 200 5"; the client's progress lines vary with the
        // chunking, so they are kept apart.
        ASSERT_EQ(run(R"(
            events, progress = {}, {}
            handler = ScriptEventHandler:create(function(event, value, total)
                if event == 'progress' then
                    progress[#progress + 1] = value .. '/' .. total
                else
                    events[#events + 1] = event .. ' ' .. value .. ' ' .. total
                end
            end)
            client = LuaHttpClient:createClientWithHandler(handler)
        )"),
            "");
    }
    void TearDown() override
    {
        // The client is closed while the script state still exists. Tests that close it themselves
        // set the global to nil, which makes this a no-op.
        run("if client then client:closeClient() client = nil end");
        NetScriptFixture::TearDown();
    }

    std::string download(const std::string& base, const std::string& path)
    {
        // Both lists are emptied in the same snippet that starts the download, so a wait that
        // follows cannot be satisfied by events of an earlier one. Base and path are pasted into
        // Lua quotes and must contain no quote or backslash.
        return run("events, progress = {}, {} client:downloadFile('" + base + "', '" + path + "')");
    }
    // The first letter decides: finished and error end a transfer, while started does not match.
    // Progress has its own list and cannot hide the last event.
    bool pumpUntilEnded() { return pumpUntil("#events > 0 and events[#events]:match('^[fe]') ~= nil"); }
    std::string events() { return run("return table.concat(events, ',')"); }
};

TEST_F(LuaHttpClientTest, DownloadCreatesTheFoldersAndReplacesAnOlderFile)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    // The header literal contains zero bytes, so its length of 16 is given explicitly. With 200 ×
    // 1024 more bytes the body has 204816.
    const std::string image = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200 * 1024, 'x');
    nginx.writeFile("res/image/icons/a.png", image);
    // The folder must be absent now, or the directory checks below would prove nothing.
    ASSERT_FALSE(fs::exists(root() + "image"));

    ASSERT_EQ(download(nginx.url("/res/"), "image/icons/a.png"), "");
    ASSERT_TRUE(pumpUntilEnded()) << events();
    const std::string size = std::to_string(image.size());
    EXPECT_EQ(events(), "started 200 " + size + ",finished " + size + " 0");
    EXPECT_EQ(run("return progress[#progress]"), size + "/" + size);
    EXPECT_TRUE(fs::is_directory(root() + "image"));
    EXPECT_TRUE(fs::is_directory(root() + "image/icons"));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 200 KB of data.
    EXPECT_TRUE(readFile(root() + "image/icons/a.png") == image);
    EXPECT_FALSE(fs::exists(root() + "image/icons/a.png.TEMP"));

    // An older copy is replaced.
    {
        std::ofstream(root() + "image/icons/a.png", std::ios::binary) << "older";
    }
    // Both texts have five bytes, so only the content can show that the file was replaced.
    nginx.writeFile("res/image/icons/a.png", "newer");
    ASSERT_EQ(download(nginx.url("/res/"), "image/icons/a.png"), "");
    ASSERT_TRUE(pumpUntilEnded()) << events();
    EXPECT_EQ(events(), "started 200 5,finished 5 0");
    EXPECT_EQ(readFile(root() + "image/icons/a.png"), "newer");

    EXPECT_TRUE(m_logs.contains("file url is " + nginx.url("/res/image/icons/a.png")));
    for (const char* line : { "LuaHttpClient::onStarted", "LuaHttpClient::onReceive",
             "LuaHttpClient::onFinished", "--------- update message is 1", "--------- update message is 2",
             "--------- update message is 3" })
        EXPECT_TRUE(m_logs.contains(line)) << line;
}

TEST_F(LuaHttpClientTest, FailedDownloadsLeaveTheOlderFileInPlace)
{
    // The whole 404 response arrives intact, so started reports status 404 and length 9. The end
    // is still an error, and it carries the status instead of -1.
    CaptureServer missing([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    });
    ASSERT_TRUE(missing.start());
    // The header promises 100 bytes, but ten are sent before the connection closes.
    CaptureServer truncating([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b");
    });
    ASSERT_TRUE(truncating.start());
    // Nothing is expected to listen on a port that was just picked as free. The connection fails
    // before any response, which is why that case has no started event.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::pickFreePort()) + "/";
    struct Case {
        const char* name;
        std::string base;
        const char* events;
    };
    const Case cases[] = {
        { "not found", "http://127.0.0.1:" + std::to_string(missing.port()) + "/",
            "started 404 9,error 404 0" },
        { "cut short", "http://127.0.0.1:" + std::to_string(truncating.port()) + "/",
            "started 200 100,error -1 0" },
        { "refused", refused, "error -1 0" },
        { "bad url", "http://", "error -1 0" },
    };
    fs::create_directories(root() + "cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The good file is written again for each case, so damage done by one case cannot
            // carry over to the next.
            std::ofstream(root() + "cfg/game.json", std::ios::binary) << "{\"good\":1}";
        }
        ASSERT_EQ(download(c.base, "cfg/game.json"), "");
        ASSERT_TRUE(pumpUntilEnded()) << events();
        // The extra frames give a late second event time to arrive, so the comparison also proves
        // that the transfer ended only once.
        frames(3);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(readFile(root() + "cfg/game.json"), "{\"good\":1}");
        EXPECT_FALSE(fs::exists(root() + "cfg/game.json.TEMP"));
    }
}

TEST_F(LuaHttpClientTest, ABodyCutShortOfItsLengthFailsHoweverTheFieldIsWritten)
{
    // Field names are case-blind in HTTP (proxies commonly send them in lower case), and
    // the blank after the colon is optional.
    const char* spellings[] = {
        "Content-Length: ", "content-length: ", "CONTENT-LENGTH: ", "content-Length: ", "Content-Length:"
    };
    fs::create_directories(root() + "cfg");
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        // The server lives inside the loop body, so the spelling its handler captures by reference
        // outlives it.
        CaptureServer truncating([&](const std::string&, CaptureServer::Connection& connection) {
            connection.send(
                std::string("HTTP/1.1 200 OK\r\n") + spelling + "100\r\nConnection: close\r\n\r\nonly ten b");
        });
        ASSERT_TRUE(truncating.start());
        {
            std::ofstream(root() + "cfg/game.json", std::ios::binary) << "{\"good\":1}";
        }
        ASSERT_EQ(
            download("http://127.0.0.1:" + std::to_string(truncating.port()) + "/", "cfg/game.json"), "");
        ASSERT_TRUE(pumpUntilEnded()) << events();
        frames(3);
        // The 100 in the started event shows that the field was recognised. With an unknown
        // length, the close after ten bytes could pass for the normal end of the body.
        EXPECT_EQ(events(), "started 200 100,error -1 0");
        EXPECT_EQ(readFile(root() + "cfg/game.json"), "{\"good\":1}");
        EXPECT_FALSE(fs::exists(root() + "cfg/game.json.TEMP"));
    }
}

// nginx sends a body of unknown length chunked (here: through its include processing);
// the saved file must hold the body's bytes, without the framing.
TEST_F(LuaHttpClientTest, ChunkedBodiesAreSavedDecoded)
{
    NginxFixture::Options options;
    options.locations = "location /ssi/ { alias @DOCROOT@/; ssi on; ssi_types *; }";
    NginxFixture nginx(options);
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    // The body contains text that looks like a last chunk. Decoding must follow the chunk sizes
    // and not search for that pattern, or the file would lose its end. The full length is 13 +
    // 70000 + 10 = 70023 bytes.
    std::string body = "<p>court</p>\n" + std::string(70000, 'b') + "\r\n0\r\n\r\nend";
    nginx.writeFile("res/page.html", body);

    ASSERT_EQ(download(nginx.url("/ssi/res/"), "page.html"), "");
    ASSERT_TRUE(pumpUntilEnded()) << events();
    // A chunked response announces no length, so started reports -1; the true size appears only in
    // the finished event.
    EXPECT_EQ(events(), "started 200 -1,finished " + std::to_string(body.size()) + " 0");
    EXPECT_TRUE(readFile(root() + "page.html") == body);
}

// Broken framing, or a body that ends before its last chunk, is an error that keeps the
// older file.
TEST_F(LuaHttpClientTest, MalformedChunkedBodiesKeepTheOlderFile)
{
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // The endless size line still has the value 5, so it has to be refused for its length and not
    // for its number.
    const std::string cases[] = {
        "5\r\nhello\r\n", // no last chunk
        "5\r\nhelloXX0\r\n\r\n", // data longer than its size
        "zz\r\nhello\r\n0\r\n\r\n", // no size
        std::string(5000, '0') + "5\r\nhello\r\n0\r\n\r\n", // an endless size line
        "fffffffffffffffffff\r\nhello\r\n0\r\n\r\n", // a size past 64 bits
    };
    fs::create_directories(root() + "cfg");
    for (const std::string& framing : cases) {
        // The trace is cut to 40 characters because one case is more than 5000 long.
        SCOPED_TRACE(framing.substr(0, 40));
        CaptureServer server([&](const std::string&, CaptureServer::Connection& connection) {
            connection.send(head + framing);
        });
        ASSERT_TRUE(server.start());
        {
            std::ofstream(root() + "cfg/game.json", std::ios::binary) << "{\"good\":1}";
        }
        ASSERT_EQ(download("http://127.0.0.1:" + std::to_string(server.port()) + "/", "cfg/game.json"), "");
        ASSERT_TRUE(pumpUntilEnded()) << events();
        // The response head is valid in each case, so started comes first and the fault shows up
        // only in the body. Data already decoded by then must not reach the final file.
        EXPECT_EQ(events(), "started 200 -1,error -1 0");
        EXPECT_EQ(readFile(root() + "cfg/game.json"), "{\"good\":1}");
        EXPECT_FALSE(fs::exists(root() + "cfg/game.json.TEMP"));
    }
}

TEST_F(LuaHttpClientTest, PathsThatClimbOutOfTheRootAreRefused)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("x.txt", "x");
    // The second path starts with an ordinary folder name and climbs out later, so looking at the
    // start of the path is not enough. The server does offer x.txt, and the refusal comes without
    // a started event.
    for (const char* path : { "../x.txt", "image/../../x.txt", ".." }) {
        SCOPED_TRACE(path);
        ASSERT_EQ(download(nginx.url("/"), path), "");
        ASSERT_TRUE(pumpUntilEnded());
        EXPECT_EQ(events(), "error -1 0");
    }
    EXPECT_FALSE(fs::exists(m_folder + "/writable/x.txt"));
    EXPECT_FALSE(fs::exists(m_folder + "/x.txt"));
}

TEST_F(LuaHttpClientTest, ANewDownloadCancelsTheOneInProgress)
{
    NginxFixture::Options options;
    // After the first 16 KB the rate drops to 8 KB per second, so the 512 KB file would take about
    // a minute. The transfer is therefore still running when the second download begins.
    options.locations = "location /slow/ { alias @DOCROOT@/; limit_rate_after 16k; limit_rate 8k; }";
    NginxFixture nginx(options);
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("big.bin", std::string(512 * 1024, 'b'));
    nginx.writeFile("small.txt", "small");
    ASSERT_EQ(download(nginx.url("/slow/"), "big.bin"), "");
    // Waiting for progress makes sure that the first download is receiving data when it is
    // replaced.
    ASSERT_TRUE(pumpUntil("#progress > 0"));
    ASSERT_EQ(download(nginx.url("/"), "small.txt"), "");
    ASSERT_TRUE(pumpUntilEnded()) << events();
    // The lists were emptied when the second download began, so an event from the cancelled one
    // would show up here as an extra entry.
    EXPECT_EQ(events(), "started 200 5,finished 5 0");
    EXPECT_EQ(readFile(root() + "small.txt"), "small");
    EXPECT_FALSE(fs::exists(root() + "big.bin"));
    EXPECT_FALSE(fs::exists(root() + "big.bin.TEMP"));
}

TEST_F(LuaHttpClientTest, TheHandlerMayCloseTheClient)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("a.txt", "abc");
    // The handler closes the client from inside the client's own notification, so the client must
    // not be used once that call returns. The fixture's client is closed first because the global
    // is about to be replaced.
    ASSERT_EQ(run(R"(
        closed = false
        local closing = ScriptEventHandler:create(function(event)
            if event == 'finished' then client:closeClient() client = nil closed = true end
        end)
        client:closeClient()
        client = LuaHttpClient:createClientWithHandler(closing)
        client:downloadFile(')"
                  + nginx.url("/") + R"(', 'a.txt')
    )"),
        "");
    ASSERT_TRUE(pumpUntil("closed"));
    // The frames after closing give leftover work of the freed client a chance to show itself.
    frames(3);
    EXPECT_EQ(readFile(root() + "a.txt"), "abc");
}

TEST_F(LuaHttpClientTest, ClosingMidTransferStopsTheWorkerFirst)
{
    NginxFixture::Options options;
    options.locations = "location /slow/ { alias @DOCROOT@/; limit_rate_after 16k; limit_rate 8k; }";
    NginxFixture nginx(options);
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("big.bin", std::string(512 * 1024, 'b'));
    ASSERT_EQ(download(nginx.url("/slow/"), "big.bin"), "");
    // Data has to be flowing before the close, or the test would not cover a busy worker.
    ASSERT_TRUE(pumpUntil("#progress > 0"));
    ASSERT_EQ(run("client:closeClient() client = nil"), "");
    frames(3);
    EXPECT_FALSE(fs::exists(root() + "big.bin"));
}

TEST_F(LuaHttpClientTest, AClosedClientRefusesEveryLaterCall)
{
    // A second reference to the client outlives closeClient(): calling through it must
    // raise a script error, never reach the freed client (the sanitizer build sees that).
    struct Case {
        const char* name;
        const char* laterCall;
    };
    const Case cases[] = {
        { "closed twice", "same:closeClient()" },
        { "download after closing", "same:downloadFile('http://127.0.0.1:1/', 'a.txt')" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves the global nil, so a new client is made for each round.
        ASSERT_EQ(run("if not client then client = LuaHttpClient:createClientWithHandler(handler) end"), "");
        // The local same keeps a second reference after the global is cleared. pcall turns the
        // script error into a false followed by the message, which the checks below look for.
        const std::string result = run(std::string("local same = client client:closeClient() client = nil "
                                                   "local ok, message = pcall(function() ")
            + c.laterCall + " end) return tostring(ok) .. ' ' .. tostring(message)");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
        EXPECT_NE(result.find("invalid 'self'"), std::string::npos) << result;
    }
}

TEST(LuaHttpClientDirs, CreateDirMakesEveryFolderButTheLastSegment)
{
    const std::string folder = testsupport::makeFreshFolder("courtside-dirs");
    const std::string previous = engine::FileUtils::getInstance()->getWritablePath();
    // The path is set before the client is built, so that its root falls inside the fresh folder.
    // This test has no fixture and must restore the old path itself.
    engine::FileUtils::getInstance()->setWritablePath(folder + "/");
    {
        LuaHttpClient client;
        EXPECT_EQ(client.getRoot(), folder + "/gameRes/");
        // The three calls cover nested folders, a bare file name that needs no folder, and a
        // leading slash, which must stay below the root and not mean the root of the disk.
        client.createDir("a/b/c/file.txt");
        client.createDir("plain.txt");
        client.createDir("/lead/x");
    }
    EXPECT_TRUE(fs::is_directory(folder + "/gameRes/a/b/c"));
    EXPECT_FALSE(fs::exists(folder + "/gameRes/a/b/c/file.txt"));
    EXPECT_FALSE(fs::exists(folder + "/gameRes/plain.txt"));
    EXPECT_TRUE(fs::is_directory(folder + "/gameRes/lead"));
    engine::FileUtils::getInstance()->setWritablePath(previous);
    fs::remove_all(folder);
}

} // namespace
