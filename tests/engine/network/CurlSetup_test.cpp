/*
 * Checks which protocols a curl handle with the shared options will fetch. Each case runs a real
 * transfer against local servers: one answers with pages or redirects, the other only counts
 * connections on the port that the ftp address names. A file and an ftp address must be refused
 * both when asked for directly and when a redirect leads there, while a redirect within http still
 * has to work.
 */
#include "engine/network/CurlSetup.h"

#include "support/ConnectionCounter.h"
#include "support/FaultServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ConnectionCounter;
using testsupport::FaultServer;

namespace {

// libcurl may call this several times for one body, so it appends. Returning anything other than
// the full byte count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One transfer on a handle with the shared options, following redirects the way a
// client that turns them on would.
struct Transfer {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

Transfer fetch(const std::string& url)
{
    engine::initCurlOnce();
    Transfer transfer;
    CURL* curl = curl_easy_init();
    // Lives until after curl_easy_cleanup, since the handle may write to it for as long as the
    // transfer runs.
    char error[CURL_ERROR_SIZE] = {};
    EXPECT_TRUE(engine::setCommonCurlOptions(curl, engine::CurlLimits { 10, 30 }, error));
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer.body);
    transfer.code = curl_easy_perform(curl);
    // Must be read before the cleanup frees the handle. After redirects it is the status of the
    // last response, and it stays 0 if none arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
    curl_easy_cleanup(curl);
    return transfer;
}

class CurlSetup : public testing::Test {
protected:
    void SetUp() override
    {
        m_secret.write("secret.txt", "local file content");
        ASSERT_TRUE(m_counter.start());
        ASSERT_TRUE(m_server.start());
    }
    std::string fileUrl() const { return "file://" + m_secret.file("secret.txt"); }
    std::string ftpUrl() const
    {
        return "ftp://127.0.0.1:" + std::to_string(m_counter.port()) + "/secret.txt";
    }

    // This folder and the counter are declared before the server because its handler uses both.
    // Members are destroyed in reverse order, so the server goes first.
    testsupport::TempFolder m_secret;
    ConnectionCounter m_counter;
    // /to-file and /to-ftp redirect away from the web; /to-web to /page on itself.
    FaultServer m_server { [this](const FaultServer::Request& request, FaultServer::Reply& reply) {
        std::string target;
        if (request.path == "/to-file")
            target = fileUrl();
        else if (request.path == "/to-ftp")
            target = ftpUrl();
        else if (request.path == "/to-web")
            target = "/page";
        // Any other path, /page included, gets the plain page, so /to-web ends after a single
        // redirect.
        if (target.empty()) {
            reply.send(FaultServer::response(200, "web page"));
            return;
        }
        reply.send("HTTP/1.1 302 Found\r\nLocation: " + target
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } };
};

TEST_F(CurlSetup, OnlyWebAddressesAreFetchedEvenThroughARedirect)
{
    struct Case {
        const char* name;
        std::string url;
    };
    // Direct and redirected addresses are both needed: libcurl keeps separate protocol lists for
    // the first address and for redirects, and limiting one does not limit the other.
    const Case refused[] = {
        { "file", fileUrl() },
        { "ftp", ftpUrl() },
        { "redirect to file", m_server.url("/to-file") },
        { "redirect to ftp", m_server.url("/to-ftp") },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Transfer transfer = fetch(c.url);
        EXPECT_EQ(transfer.code, CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(transfer.body.find("local file content"), std::string::npos);
    }
    // The counter listens on the ftp port, so zero connections shows that the address was turned
    // down before connecting, not that a connection failed.
    EXPECT_EQ(m_counter.connections(), 0) << "an ftp address was connected to";

    // Redirects within the web still work.
    const Transfer web = fetch(m_server.url("/to-web"));
    EXPECT_EQ(web.code, CURLE_OK);
    EXPECT_EQ(web.status, 200);
    EXPECT_EQ(web.body, "web page");
}

TEST(CurlSetupHandle, ANullHandleIsRefused)
{
    EXPECT_FALSE(engine::setCommonCurlOptions(nullptr, {}, nullptr));
}

} // namespace
