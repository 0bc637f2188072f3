/*
 * Drives the HTTP client from request to callback against local servers. Requests are sent from
 * the test, and their responses reach a recording sink while the director's main loop runs, so a
 * test has to pump frames before it can look at results. The cases cover exact bodies in both
 * directions, the order of responses, failures and timeouts. The rest concern lifetime: a client
 * destroyed with transfers running, a request deleted early, and a client destroyed from inside
 * its own callback.
 */
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include "engine/director/Director.h"
#include "support/CaptureServer.h"
#include "support/NginxFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testsupport::CaptureServer;
using testsupport::NginxFixture;

namespace {

// A native completion target that keeps copies of what it was given.
class ResponseSink : public engine::Ref {
public:
    // The copies outlive the response they came from. The request pointer is stored without taking
    // a reference, so it does not show that the request is still alive.
    struct Seen {
        std::string tag;
        bool succeeded;
        int code;
        std::vector<char> body;
        std::string text;
        std::string error;
        std::thread::id thread;
        HttpRequest* request;
    };

    void onResponse(HttpClient* client, HttpResponse* response)
    {
        EXPECT_EQ(client, HttpClient::getInstance());
        HttpRequest* request = response->getHttpRequest();
        // The values must follow the field order of Seen, which is filled by position. The body is
        // kept twice, as raw bytes and as text, because the text form ends at the first zero byte.
        seen.push_back({ request->getTag(), response->isSucceed(), response->getResponseCode(),
            response->getResponseData(), response->getResponseDataBuffer(), response->getErrorBuffer(),
            std::this_thread::get_id(), request });
    }

    std::vector<Seen> seen;
};

// Makes a repeatable body that string handling would cut short. Zeros fall at multiples of 251,
// index 0 included, at multiples of 256 where the product wraps to 0, and in the middle; elsewhere
// the value is 13 times the index, modulo 256.
std::string withZeros(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251 == 0 ? 0 : (i * 13) & 0xFF);
    bytes[size / 2] = '\0';
    return bytes;
}

class EngineHttpClient : public testing::Test {
protected:
    void SetUp() override
    {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setFixedTimeStep(true);
        m_sink = new ResponseSink();
    }
    void TearDown() override
    {
        // The client goes before the sink is released, so no pending response can call a sink that
        // has been freed.
        HttpClient::destroyInstance();
        m_sink->release();
        engine::Director::getInstance()->reset();
    }

    // The request is autoreleased, so a test that looks at it after frames have run must retain it
    // first. The callback always starts out on m_sink; a test wanting another target sets it
    // again.
    HttpRequest* request(const std::string& url, int type = HttpRequest::kHttpGet, const char* tag = "t")
    {
        auto* r = new HttpRequest();
        r->autorelease();
        r->setUrl(url.c_str());
        r->setRequestType(type);
        r->setTag(tag);
        r->setResponseCallback(m_sink, httpresponse_selector(ResponseSink::onResponse));
        return r;
    }

    // Runs frames until done holds; false when it did not within a bound meant only to
    // keep a broken test from hanging.
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The condition is checked after each frame, so at least one frame runs. The sleeps alone
        // add up to 4 seconds, which leaves room for the 1 second read timeout tested below.
        for (int i = 0; i < 2000; ++i) {
            engine::Director::getInstance()->mainLoop();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool pumpUntilSeen(size_t count)
    {
        // More responses than asked for also satisfy this, so tests that care about duplicates
        // pump further frames and then check the exact count.
        return pumpUntil([&] { return m_sink->seen.size() >= count; });
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine::Director::getInstance()->mainLoop();
    }

    ResponseSink* m_sink = nullptr;
};

TEST_F(EngineHttpClient, SharedClientStartsWithTenAndTwentySeconds)
{
    HttpClient* client = HttpClient::getInstance();
    EXPECT_EQ(client, HttpClient::getInstance());
    EXPECT_EQ(client->getTimeoutForConnect(), 10);
    EXPECT_EQ(client->getTimeoutForRead(), 20);
    client->setTimeoutForConnect(3);
    client->setTimeoutForRead(4);
    EXPECT_EQ(client->getTimeoutForConnect(), 3);
    EXPECT_EQ(client->getTimeoutForRead(), 4);
    // Timeouts belong to the instance: the next getInstance makes a new client, which is back at
    // 10 seconds instead of the 3 set above.
    HttpClient::destroyInstance();
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForConnect(), 10);
}

TEST_F(EngineHttpClient, DeliversEveryBodyByteOnceOnTheMainThread)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    const std::string binary = withZeros(300 * 1024 + 7);
    nginx.writeFile("data.bin", binary);
    nginx.writeFile("text.txt", "plain text");

    // The checks below index the recorded responses in the order of these three sends, though the
    // first body is 307,207 bytes and the others are tiny.
    HttpClient::getInstance()->send(request(nginx.url("/data.bin"), HttpRequest::kHttpGet, "binary"));
    HttpClient::getInstance()->send(request(nginx.url("/text.txt"), HttpRequest::kHttpGet, ""));
    HttpClient::getInstance()->send(request(nginx.url("/missing"), HttpRequest::kHttpGet, "missing"));
    ASSERT_TRUE(pumpUntilSeen(3));
    frames(5);
    ASSERT_EQ(m_sink->seen.size(), 3u); // once per request, however many frames follow
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);

    const auto& first = m_sink->seen[0];
    EXPECT_EQ(first.tag, "binary");
    EXPECT_TRUE(first.succeeded);
    EXPECT_EQ(first.code, 200);
    EXPECT_TRUE(std::string(first.body.begin(), first.body.end()) == binary);
    // withZeros puts a zero at index 0, so the expected text is empty while the raw body holds all
    // the bytes.
    EXPECT_EQ(first.text, binary.substr(0, binary.find('\0')));
    // The callback ran on the thread that pumps the main loop, so handlers can touch engine
    // objects without locking.
    EXPECT_EQ(first.thread, std::this_thread::get_id());

    EXPECT_EQ(m_sink->seen[1].tag, "");
    EXPECT_EQ(m_sink->seen[1].text, "plain text");

    // A 404 counts as unsuccessful, yet it keeps its status and the server's page. Failures
    // without any HTTP answer report code 0 and an empty body instead.
    const auto& missing = m_sink->seen[2];
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.code, 404);
    EXPECT_NE(std::string(missing.body.begin(), missing.body.end()).find("404 Not Found"), std::string::npos);
}

TEST_F(EngineHttpClient, PostSendsTheExactBytesAndTheExtraHeaderLines)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    ASSERT_TRUE(server.start());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/save";
    HttpRequest* post = request(url, HttpRequest::kHttpPost);
    const char data[] = "a=1\0b=2\0tail"; // the bytes given, zeros included, nothing after
    // Nine bytes take in a=1, a zero, b=2, a zero and the t of tail; the remaining letters must
    // not be sent.
    post->setRequestData(data, 9);
    EXPECT_EQ(post->getRequestDataSize(), 9);
    post->setHeaders({ "X-Game: courtside", "Content-Type: application/octet-stream" });
    HttpClient::getInstance()->send(post);
    ASSERT_TRUE(pumpUntilSeen(1));

    EXPECT_TRUE(m_sink->seen[0].succeeded);
    EXPECT_EQ(m_sink->seen[0].code, 201);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = server.requests()[0];
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(sent.rfind("POST /api/save HTTP/1.1\r\n", 0), 0u) << sent;
    EXPECT_NE(sent.find("\r\nX-Game: courtside\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nContent-Length: 9\r\n"), std::string::npos) << sent;
    // The 4 skips the blank line that ends the headers. The expected string is built with its
    // length, as it would otherwise stop at the first zero.
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), std::string(data, 9));
}

TEST_F(EngineHttpClient, FailuresArriveAsUnsuccessfulResponsesWithAnErrorText)
{
    NginxFixture::Options options;
    options.https = true;
    NginxFixture nginx(options);
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("secret.txt", "never read");
    // Nothing listens on a port just picked as free, so the connection is refused at once.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::pickFreePort()) + "/";
    struct Case {
        const char* name;
        std::string url;
        int type;
    };
    const Case cases[] = {
        { "refused", refused, HttpRequest::kHttpGet },
        // Its certificate is self-signed: peers are verified, so nothing is read.
        { "untrusted certificate", nginx.httpsUrl("/secret.txt"), HttpRequest::kHttpGet },
        { "file scheme", "file:///etc/hostname", HttpRequest::kHttpGet },
        { "unknown type", nginx.url("/secret.txt"), HttpRequest::kHttpUnkown },
    };
    for (const Case& c : cases)
        HttpClient::getInstance()->send(request(c.url, c.type, c.name));
    ASSERT_TRUE(pumpUntilSeen(std::size(cases)));
    // Failures come back in sending order too, although some need a network attempt and others can
    // be refused without one.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& seen = m_sink->seen[i];
        EXPECT_EQ(seen.tag, cases[i].name);
        EXPECT_FALSE(seen.succeeded);
        // Zero means that no HTTP status was received, which tells these apart from an error page.
        EXPECT_EQ(seen.code, 0);
        EXPECT_TRUE(seen.body.empty());
        EXPECT_FALSE(seen.error.empty());
    }
}

TEST_F(EngineHttpClient, ReadTimeoutEndsAStalledTransfer)
{
    // Promises 100 bytes, sends 11 and keeps the connection open, so the transfer neither
    // completes nor fails by itself.
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst bytes");
        connection.waitForPeerClose();
    });
    ASSERT_TRUE(server.start());
    // Must be set before the send. The value also appears in the error text checked below.
    HttpClient::getInstance()->setTimeoutForRead(1);
    HttpClient::getInstance()->send(request("http://127.0.0.1:" + std::to_string(server.port()) + "/stall"));
    ASSERT_TRUE(pumpUntilSeen(1));
    EXPECT_FALSE(m_sink->seen[0].succeeded);
    EXPECT_EQ(m_sink->seen[0].error, "Read timed out after 1 seconds without data");
}

TEST_F(EngineHttpClient, DestroyingTheClientAbandonsTransfersWithoutDelivering)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
        connection.waitForPeerClose();
    });
    ASSERT_TRUE(server.start());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stall";
    HttpRequest* stalled = request(url);
    // The test's own reference keeps the request readable after the client is gone, so that the
    // count can be checked.
    stalled->retain();
    HttpClient::getInstance()->send(stalled);
    HttpClient::getInstance()->send(request(url));
    frames(2);
    HttpClient::destroyInstance(); // must return although the first transfer never ends
    frames(3);
    EXPECT_TRUE(m_sink->seen.empty());
    // The one reference left is the test's; the autorelease pool's has gone as well by now.
    EXPECT_EQ(stalled->getReferenceCount(), 1u); // the client gave its reference back
    stalled->release();
}

TEST_F(EngineHttpClient, ARequestDeletedBeforeItsResponseIsForgotten)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("a.txt", "a");
    // Not autoreleased, unlike those made by request(): the test deletes it directly, and the pool
    // would later release freed memory.
    auto* doomed = new HttpRequest();
    doomed->setUrl(nginx.url("/a.txt").c_str());
    doomed->setRequestType(HttpRequest::kHttpGet);
    doomed->setResponseCallback(m_sink, httpresponse_selector(ResponseSink::onResponse));
    HttpClient::getInstance()->send(doomed);
    // No frame has run since the send, so the response cannot have been delivered yet.
    delete doomed; // as a script's delete() does
    // A second request shows that the deleted one neither blocks the queue nor stays counted as
    // pending.
    HttpClient::getInstance()->send(request(nginx.url("/a.txt"), HttpRequest::kHttpGet, "kept"));
    ASSERT_TRUE(pumpUntilSeen(1));
    frames(5);
    ASSERT_EQ(m_sink->seen.size(), 1u);
    EXPECT_EQ(m_sink->seen[0].tag, "kept");
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0u);
}

// Destroys the client from inside a delivery, as a script handler may.
class DestroyingSink : public ResponseSink {
public:
    void onResponseAndDestroy(HttpClient* client, HttpResponse* response)
    {
        // Recording comes first because onResponse compares the client with getInstance(), which
        // would make a new client once this one was destroyed.
        onResponse(client, response);
        HttpClient::destroyInstance();
    }
};

TEST_F(EngineHttpClient, DestroyInsideADeliveryWaitsForTheDeliveryToReturn)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("a.txt", "a");
    auto* destroyer = new DestroyingSink();
    // Three requests leave two still outstanding when the first delivery destroys the client.
    for (int i = 0; i < 3; ++i) {
        HttpRequest* r = request(nginx.url("/a.txt"));
        // Replaces the callback that request() set, so m_sink sees none of these.
        r->setResponseCallback(destroyer, httpresponse_selector(DestroyingSink::onResponseAndDestroy));
        HttpClient::getInstance()->send(r);
    }
    ASSERT_TRUE(pumpUntil([&] { return !destroyer->seen.empty(); }));
    // Gives the two remaining responses a chance to arrive wrongly before the count is checked.
    frames(5);
    // The first delivery destroyed the client; the other responses died with it.
    EXPECT_EQ(destroyer->seen.size(), 1u);
    destroyer->release();
}

} // namespace
