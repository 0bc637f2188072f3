#include "net/util_httpClient.h"
#include "net/util_socket.h"

#include "net/HttpRecorder.h"
#include "support/CaptureServer.h"
#include "support/NginxFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <netinet/tcp.h>
#include <thread>
#include <sys/socket.h>

#include <string>
#include <vector>

using nettest::HttpRecorder;
using testsupport::CaptureServer;
using testsupport::NginxFixture;

namespace {

std::string getRequest(const std::string& path, const std::string& host)
{
    return "GET " + path
        + " HTTP/1.1\r\n"
          "Host: "
        + host
        + "\r\n"
          "Accept: */*\r\n"
          "Connection: close\r\n"
          "Accept-Language: chinese;ch;chinese;zh;\r\n"
          "Accept-Charse: utf-8;q=0.80\r\n"
          "\r\n";
}

std::string postRequest(const std::string& path, const std::string& host, int port, const std::string& body)
{
    return "POST " + path
        + " HTTP/1.1\r\n"
          "Host: "
        + host + ":" + std::to_string(port)
        + "\r\n"
          "Accept: */*\r\n"
          "Content-Length: "
        + std::to_string(body.size())
        + "\r\n"
          "Connection: close\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\n"
          "Accept-Language: chinese;ch;chinese;zh;\r\n"
          "Accept-Charse: utf-8;q=0.80\r\n"
          "\r\n"
        + body;
}

std::string allByteValues(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

const std::vector<std::string> kCompleted = { "started", "finished" };

} // namespace

TEST(UtilHttpClientRequest, BuildsGetAndPostRequestsFromTheUrl)
{
    struct Case {
        const char* url;
        bool post;
        const char* host;
        int port;
        std::string request;
    };
    const Case cases[] = {
        { "http://example.com/a/b?q=1&r=2", false, "example.com", 80,
            getRequest("/a/b?q=1&r=2", "example.com") },
        { "example.com:8080/a/b", false, "example.com", 8080, getRequest("/a/b", "example.com") },
        { "http://example.com", false, "example.com", 80, getRequest("", "example.com") },
        // A colon after the first '/' belongs to the path.
        { "http://example.com/t=10:30", false, "example.com", 80, getRequest("/t=10:30", "example.com") },
        { "http://example.com:8080", false, "example.com", 8080, getRequest("", "example.com") },
        { "http://example.com/api?x=1&y=2", true, "example.com", 80,
            postRequest("/api", "example.com", 80, "x=1&y=2") },
        { "http://10.0.0.7:8000/login?user=a%20b", true, "10.0.0.7", 8000,
            postRequest("/login", "10.0.0.7", 8000, "user=a%20b") },
        // Without a query the path stays empty and the body is everything from the '/'.
        { "http://example.com/a=1&b=2", true, "example.com", 80,
            postRequest("", "example.com", 80, "/a=1&b=2") },
        { "http://example.com", true, "example.com", 80, postRequest("", "example.com", 80, "") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.post ? "POST " : "GET ") + c.url);
        util_httpClient client;
        ASSERT_TRUE(c.post ? client.urlPostChange(c.url) : client.urlChange(c.url));
        EXPECT_EQ(std::string(
                      client.getRequest().c_str(), static_cast<std::size_t>(client.getRequest().GetLength())),
            c.request);
        EXPECT_STREQ(client.getHost().c_str(), c.host);
        EXPECT_EQ(client.getPort(), c.port);
    }
}

TEST(UtilHttpClientRequest, UrlWithoutHostFailsSynchronously)
{
    const char* urls[] = { nullptr, "", "http://", "/a/b", "http:///a", ":8080/a" };
    for (const char* url : urls) {
        SCOPED_TRACE(url ? url : "(null)");
        for (bool post : { false, true }) {
            HttpRecorder client;
            EXPECT_FALSE(post ? client.urlPostChange(url) : client.urlChange(url));
            EXPECT_EQ(client.Connect(url, post), -1);
            EXPECT_EQ(client.events(), std::vector<std::string> { "error -1" });
            EXPECT_TRUE(client.notifiedOnOwnerThread());
        }
    }
}

TEST(UtilHttpClientRequest, PortOutsideTheTcpRangeFailsSynchronously)
{
    // Cut to 16 bits such a port would reach another service (65616 is port 80 again).
    const char* urls[] = { "http://127.0.0.1:65616/a", "127.0.0.1:65536", "127.0.0.1:0/a", "127.0.0.1:-80/a",
        "127.0.0.1:/a", "127.0.0.1:99999999999999999999/a" };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        for (bool post : { false, true }) {
            HttpRecorder client;
            EXPECT_FALSE(post ? client.urlPostChange(url) : client.urlChange(url));
            EXPECT_EQ(client.Connect(url, post), -1);
            EXPECT_EQ(client.events(), std::vector<std::string> { "error -1" });
        }
    }
    util_httpClient client;
    EXPECT_TRUE(client.urlChange("127.0.0.1:65535/a"));
    EXPECT_EQ(client.getPort(), 65535);
    EXPECT_TRUE(client.urlChange("127.0.0.1:1"));
    EXPECT_EQ(client.getPort(), 1);
}

TEST(UtilHttpClientWire, SendsTheRequestBytesAndReceivesTheBody)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    });
    ASSERT_TRUE(server.start());
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        bool post;
        std::string sent;
    };
    const Case cases[] = {
        { "127.0.0.1:" + port + "/a/b", false, getRequest("/a/b", "127.0.0.1") },
        { "http://127.0.0.1:" + port + "/api?x=1&y=2", true,
            postRequest("/api", "127.0.0.1", server.port(), "x=1&y=2") },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.url);
        HttpRecorder client;
        ASSERT_EQ(client.Connect(c.url.c_str(), c.post), 0);
        ASSERT_TRUE(client.waitForEnd());
        EXPECT_EQ(client.events(), kCompleted);
        EXPECT_EQ(client.body(), "hello");
        EXPECT_EQ(client.getStatus(), 200);
        EXPECT_FALSE(client.notifiedOnOwnerThread());
        ASSERT_EQ(server.requests().size(), i + 1);
        EXPECT_EQ(server.requests()[i], c.sent);
    }
}

TEST(UtilHttpClientHeader, ParsesAHeaderBlockSplitAtAnyByte)
{
    const std::string header = "HTTP/1.1 206 Partial Content\r\n"
                               "Content-Type: text/plain\r\n"
                               "X-Empty: \r\n"
                               "Odd line without separator\r\n"
                               "X-Twice: first\r\n"
                               "X-Twice: second\r\n"
                               "\r\n";
    const std::string body("bo\0dy", 5);
    const std::string response = header + body;
    for (size_t split = 1; split < header.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        HttpRecorder client;
        client.setReceived(response.data(), static_cast<int>(split));
        ASSERT_FALSE(client.opHttpHead());
        client.setReceived(response.data() + split, static_cast<int>(response.size() - split));
        ASSERT_TRUE(client.opHttpHead());
        EXPECT_EQ(client.getStatus(), 206);
        EXPECT_STREQ(client.getReason().c_str(), "Partial Content");
        ASSERT_NE(client.findHeader("Content-Type"), nullptr);
        EXPECT_STREQ(client.findHeader("Content-Type")->c_str(), "text/plain");
        ASSERT_NE(client.findHeader("X-Empty"), nullptr);
        EXPECT_STREQ(client.findHeader("X-Empty")->c_str(), "");
        ASSERT_NE(client.findHeader("X-Twice"), nullptr);
        EXPECT_STREQ(client.findHeader("X-Twice")->c_str(), "second");
        EXPECT_EQ(client.getHeaders().size(), 3u);
        EXPECT_EQ(
            std::string(client.receivedData(), static_cast<std::size_t>(client.receivedLength())), body);
    }
}

TEST(UtilHttpClientHeader, FieldsWithoutABlankAfterTheColonAreRead)
{
    // The blank after the colon is optional in HTTP (any number of blanks or tabs).
    const std::string response = "HTTP/1.1 200 OK\r\n"
                                 "Content-Length:5\r\n"
                                 "Transfer-Encoding:\tchunked\r\n"
                                 "X-Wide:   three blanks\r\n"
                                 "X-Colons: a: b\r\n"
                                 "\r\nbody!";
    HttpRecorder client;
    client.setReceived(response.data(), static_cast<int>(response.size()));
    ASSERT_TRUE(client.opHttpHead());
    struct Field {
        const char* name;
        const char* value;
    };
    const Field fields[] = {
        { "Content-Length", "5" },
        { "Transfer-Encoding", "chunked" },
        { "X-Wide", "three blanks" },
        { "X-Colons", "a: b" },
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(client.findHeader(f.name), nullptr);
        EXPECT_STREQ(client.findHeader(f.name)->c_str(), f.value);
    }
    EXPECT_EQ(client.getHeaders().size(), std::size(fields));
}

TEST(UtilHttpClientHeader, HeaderArrivingInTwoWritesIsParsedOnceComplete)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nX-Part: o");
        connection.waitUntilDelivered();
        connection.send("ne\r\nConnection: close\r\n\r\nbody bytes");
    });
    ASSERT_TRUE(server.start());
    HttpRecorder client;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/split";
    ASSERT_EQ(client.Connect(url.c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), kCompleted);
    ASSERT_NE(client.findHeader("X-Part"), nullptr);
    EXPECT_STREQ(client.findHeader("X-Part")->c_str(), "one");
    EXPECT_EQ(client.body(), "body bytes");
}

TEST(UtilHttpClientHeader, OversizedHeaderEndsInError)
{
    const std::string line = "X-Filler: " + std::string(990, 'f') + "\r\n";
    std::string endless = "HTTP/1.1 200 OK\r\n";
    while (endless.size() <= util_httpClient::kMaxHeaderBytes + 16 * 1024)
        endless += line;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        // Never ends: the client must give up rather than keep collecting.
        { "unterminated", endless },
        // Ends, but only past the limit.
        { "terminated past the limit", endless + "\r\nbody" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureServer server([&](const std::string&, CaptureServer::Connection& connection) {
            connection.send(c.bytes);
            connection.waitForPeerClose();
        });
        ASSERT_TRUE(server.start());
        HttpRecorder client;
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/big";
        ASSERT_EQ(client.Connect(url.c_str(), false), 0);
        ASSERT_TRUE(client.waitForEnd());
        EXPECT_EQ(client.events(), std::vector<std::string> { "error -1" });
        EXPECT_EQ(client.body(), "");
        client.Cancel();
    }
}

TEST(UtilHttpClientHeader, HeaderJustUnderTheLimitIsAccepted)
{
    std::string header = "HTTP/1.1 200 OK\r\n";
    const std::string tail = "Connection: close\r\n\r\n";
    header += "X-Filler: "
        + std::string(util_httpClient::kMaxHeaderBytes - header.size() - tail.size() - 12, 'f') + "\r\n";
    header += tail;
    ASSERT_EQ(header.size(), static_cast<size_t>(util_httpClient::kMaxHeaderBytes));
    CaptureServer server(
        [&](const std::string&, CaptureServer::Connection& connection) { connection.send(header + "ok"); });
    ASSERT_TRUE(server.start());
    HttpRecorder client;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    ASSERT_EQ(client.Connect(url.c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), kCompleted);
    EXPECT_EQ(client.body(), "ok");
}

class UtilHttpClientNginx : public testing::Test {
protected:
    void SetUp() override
    {
        NginxFixture::Options options;
        options.locations = "location /slow/ { alias @DOCROOT@/; limit_rate_after 32k; limit_rate 16k; }";
        m_nginx = std::make_unique<NginxFixture>(options);
        ASSERT_TRUE(m_nginx->start()) << m_nginx->lastError();
    }
    std::unique_ptr<NginxFixture> m_nginx;
};

TEST_F(UtilHttpClientNginx, DeliversBinaryBodiesAndErrorPagesAlike)
{
    const std::string binary = allByteValues(700 * 1024 + 13); // several buffers' worth
    m_nginx->writeFile("bin/data.bin", binary);
    struct Case {
        const char* path;
        int status;
    };
    for (const Case& c : { Case { "/bin/data.bin", 200 }, Case { "/missing.png", 404 } }) {
        SCOPED_TRACE(c.path);
        HttpRecorder client;
        ASSERT_EQ(client.Connect(m_nginx->url(c.path).c_str(), false), 0);
        ASSERT_TRUE(client.waitForEnd());
        EXPECT_EQ(client.events(), kCompleted);
        EXPECT_EQ(client.getStatus(), c.status);
        if (c.status == 200) {
            EXPECT_TRUE(client.body() == binary) << "body of " << client.body().size() << " bytes differs";
            ASSERT_NE(client.findHeader("Content-Length"), nullptr);
            EXPECT_STREQ(client.findHeader("Content-Length")->c_str(), std::to_string(binary.size()).c_str());
        } else {
            EXPECT_STREQ(client.getReason().c_str(), "Not Found");
            EXPECT_NE(client.body().find("404 Not Found"), std::string::npos) << client.body();
        }
    }
}

TEST_F(UtilHttpClientNginx, CancelStopsATransferAndTheClientCanConnectAgain)
{
    m_nginx->writeFile("big.bin", allByteValues(1024 * 1024));
    m_nginx->writeFile("small.txt", "small file");
    HttpRecorder client;
    ASSERT_EQ(client.Connect(m_nginx->url("/slow/big.bin").c_str(), false), 0);
    ASSERT_TRUE(client.waitForBody(1));
    client.Cancel();
    // The worker has stopped: nothing is reported after Cancel returns.
    const auto eventsAtCancel = client.events();
    const auto bytesAtCancel = client.body().size();
    EXPECT_EQ(eventsAtCancel, std::vector<std::string> { "started" });
    EXPECT_LT(bytesAtCancel, 1024u * 1024u);

    client.clear();
    ASSERT_EQ(client.Connect(m_nginx->url("/small.txt").c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), kCompleted);
    EXPECT_EQ(client.body(), "small file");
}

TEST_F(UtilHttpClientNginx, ANewConnectReplacesTheTransferInProgress)
{
    m_nginx->writeFile("big.bin", allByteValues(1024 * 1024));
    m_nginx->writeFile("small.txt", "second");
    HttpRecorder client;
    ASSERT_EQ(client.Connect(m_nginx->url("/slow/big.bin").c_str(), false), 0);
    ASSERT_TRUE(client.waitForBody(1));
    client.clear();
    ASSERT_EQ(client.Connect(m_nginx->url("/small.txt").c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), kCompleted);
    EXPECT_EQ(client.body(), "second");
}

TEST(UtilHttpClientFailure, RefusedConnectionIsAnErrorOnTheWorker)
{
    HttpRecorder client;
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::pickFreePort()) + "/x";
    ASSERT_EQ(client.Connect(url.c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), std::vector<std::string> { "error -1" });
    EXPECT_FALSE(client.notifiedOnOwnerThread());
}

TEST(UtilHttpClientFailure, AServerThatFallsSilentEndsInErrorAfterTheIdleTimeout)
{
    struct Case {
        const char* name;
        std::string sentBeforeSilence;
        std::string bodyBeforeSilence;
    };
    const Case cases[] = {
        { "silent from the start", "", "" },
        { "silent inside the header", "HTTP/1.1 200 OK\r\nX-Half: ", "" },
        { "silent inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", "partial" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the connection open and sends nothing more; it learns whether
        // the client gave up and closed its end.
        std::promise<bool> peerClosed;
        std::future<bool> peerClosedResult = peerClosed.get_future();
        std::once_flag answered;
        CaptureServer server([&](const std::string&, CaptureServer::Connection& connection) {
            if (!c.sentBeforeSilence.empty())
                connection.send(c.sentBeforeSilence);
            const bool closed = connection.waitForPeerClose();
            std::call_once(answered, [&] { peerClosed.set_value(closed); });
        });
        ASSERT_TRUE(server.start());
        HttpRecorder client;
        client.setIdleTimeout(300);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stall";
        ASSERT_EQ(client.Connect(url.c_str(), false), 0);
        ASSERT_TRUE(client.waitForEnd()) << "a silent server kept the transfer open";
        const std::vector<std::string> events = client.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "error -1");
        EXPECT_EQ(client.body(), c.bodyBeforeSilence);
        ASSERT_EQ(peerClosedResult.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(peerClosedResult.get());
        client.Cancel();
    }
}

TEST(UtilHttpClientFailure, ASlowButSteadyServerIsNotCutOff)
{
    // Bytes keep coming, each within the idle timeout, for longer than the timeout in all.
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\n\r\n");
        for (int i = 0; i < 8; ++i) {
            connection.waitUntilDelivered();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            connection.send("x");
        }
    });
    ASSERT_TRUE(server.start());
    HttpRecorder client;
    client.setIdleTimeout(1000);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow";
    ASSERT_EQ(client.Connect(url.c_str(), false), 0);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.events(), kCompleted);
    EXPECT_EQ(client.body(), "xxxxxxxx");
}

TEST(UtilHttpClientFailure, DestroyingARunningClientStopsItsWorker)
{
    // The server keeps the response open; it learns whether the client closed its end.
    std::promise<bool> peerClosed;
    std::future<bool> peerClosedResult = peerClosed.get_future();
    std::once_flag answered;
    CaptureServer server([&](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\n\r\npartial");
        const bool closed = connection.waitForPeerClose();
        std::call_once(answered, [&] { peerClosed.set_value(closed); });
    });
    ASSERT_TRUE(server.start());
    auto client = std::make_unique<HttpRecorder>();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hang";
    ASSERT_EQ(client->Connect(url.c_str(), false), 0);
    ASSERT_TRUE(client->waitForBody(7));

    // Destroyed on a thread of its own, so that a destructor that hangs fails here
    // instead of stalling the suite. The sanitizer build checks for use after free.
    std::promise<void> destroyed;
    std::future<void> destroyedResult = destroyed.get_future();
    std::thread destroyer([owned = std::move(client), &destroyed]() mutable {
        owned.reset();
        destroyed.set_value();
    });
    const bool finished = destroyedResult.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (finished)
        destroyer.join();
    else
        destroyer.detach();
    ASSERT_TRUE(finished) << "destroying a client in the middle of a body did not return";
    // The worker ended and took its connection with it.
    ASSERT_EQ(peerClosedResult.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(peerClosedResult.get());
}

TEST(UtilSocket, EverySocketProbesKeepAliveWithTheFixedSettings)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection&) {});
    ASSERT_TRUE(server.start());
    util_socket socket;
    int state = socket.connect_tcp("127.0.0.1", server.port());
    for (int i = 0; state == 0 && i < 1000; ++i)
        state = socket.checkSocket(1000);
    ASSERT_GT(state, 0);
    EXPECT_TRUE(socket.isConnect());
    EXPECT_FALSE(socket.isConnecting());
    auto option = [&](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        EXPECT_EQ(getsockopt(socket.descriptor(), level, name, &value, &length), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(SOL_TCP, TCP_KEEPIDLE), 10);
    EXPECT_EQ(option(SOL_TCP, TCP_KEEPINTVL), 3);
    EXPECT_EQ(option(SOL_TCP, TCP_KEEPCNT), 2);
    socket.close_socket();
    EXPECT_EQ(socket.descriptor(), 0);
    EXPECT_FALSE(socket.isConnect());
}

TEST(UtilSocket, WorksWithDescriptorsBeyondTheSelectLimit)
{
    // Hold enough descriptors that the client's socket lands above FD_SETSIZE.
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < FD_SETSIZE + 64) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, FD_SETSIZE + 64);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < FD_SETSIZE + 64)
        GTEST_SKIP() << "the descriptor limit is too low to get past FD_SETSIZE";
    std::vector<int> held;
    while (held.empty() || held.back() < FD_SETSIZE + 8) {
        int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfar");
    });
    const bool started = server.start();
    HttpRecorder client;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const bool connected = started && client.Connect(url.c_str(), false) == 0 && client.waitForEnd();
    client.Cancel();
    server.stop();
    for (int fd : held)
        close(fd);
    ASSERT_TRUE(connected);
    EXPECT_EQ(client.events(), kCompleted);
    EXPECT_EQ(client.body(), "far");
}

TEST(UtilSocket, FailingKeepAliveOptionsAreReportedOnStandardError)
{
    // Standard error goes to a file for the call.
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    const bool ok = util_socket::setKeepalive(-1, 1, 10, 3, 2);
    const bool off = util_socket::setKeepalive(-1, 0, 10, 3, 2);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    std::string text;
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(capture);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(off); // off asks for nothing, so nothing can fail
    const std::string error = std::strerror(EBADF);
    EXPECT_EQ(text,
        "setsockopt SOL_SOCKET::SO_KEEPALIVE failed, " + error
            + "\n"
              "setsockopt SOL_TCP::TCP_KEEPIDLE failed, "
            + error
            + "\n"
              "setsockopt SOL_tcp::TCP_KEEPINTVL failed, "
            + error
            + "\n"
              "setsockopt SOL_TCP::TCP_KEEPCNT failed, "
            + error + "\n");
}

TEST(UtilSocket, FailuresWithoutAConnection)
{
    util_socket socket;
    char buffer[16];
    EXPECT_EQ(socket.checkSocket(0), -1);
    EXPECT_EQ(socket.sent("x", 1), -1);
    EXPECT_EQ(socket.receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(socket.connect_tcp("", 80), -1);
    EXPECT_EQ(socket.connect_tcp(nullptr, 80), -1);
}
