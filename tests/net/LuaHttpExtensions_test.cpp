/*
 * Exercises HttpClient, HttpRequest, HttpResponse and the byte and string lists through Lua, as a
 * game script uses them. A script builds a request, registers a handler and sends it; the handler
 * runs later, while the test pumps frames, and stores what it sees in a global table. The tests
 * then read that table back with run, which returns several values joined by a vertical bar. Some
 * of them destroy requests or the client itself to check the lifetime rules.
 */
#include "net/NetScriptFixture.h"
#include "support/CaptureServer.h"

using nettest::NetScriptFixture;
using testsupport::CaptureServer;
using testsupport::NginxFixture;

namespace {

class LuaHttpExtensions : public NetScriptFixture {
protected:
    // A handler that records (tag, type of the response, code, succeeded, text, bytes).
    void installRecorder()
    {
        // The recorder copies everything out of the response during the call, so the checks never
        // need a response after its handler has returned. get releases its request straight after
        // sending, so the client has to keep the request alive until the answer is delivered.
        ASSERT_EQ(run(R"(
            seen = {}
            function record(tag, response)
                local data = response:getResponseData()
                local bytes = {}
                for i = 0, data:size() - 1 do bytes[#bytes + 1] = data:at(i) end
                seen[#seen + 1] = { tag = tag, type = tolua.type(response),
                    code = response:getResponseCode(), ok = response:isSucceed(),
                    text = response:getResponseDataBuffer(), bytes = bytes,
                    sameRequest = response:getHttpRequest():getUrl() }
            end
            function get(url, tag)
                local request = HttpRequest:new()
                request:setRequestType(HttpRequest.kHttpGet)
                request:setUrl(url)
                request:setTag(tag)
                request:registerScriptTapHandler(record)
                HttpClient:getInstance():send(request)
                request:release()
            end
        )"),
            "");
    }
};

TEST_F(LuaHttpExtensions, HandlerGetsTheTagAndTheTypedResponseOnceItArrives)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    // The explicit count of 6 keeps the zero byte in the middle and what follows it.
    nginx.writeFile("bin.dat", std::string("ab\0cd\xff", 6));
    installRecorder();
    ASSERT_EQ(run("get('" + nginx.url("/bin.dat") + "', '')"), "");
    ASSERT_TRUE(pumpUntil("#seen == 1"));
    // Further frames would reveal a second call of the handler for the same response.
    frames(5);
    EXPECT_EQ(run("return #seen"), "1");
    // The text stops at the zero byte and gives ab, while the byte list below holds all six
    // values. The empty tag explains the leading bar.
    EXPECT_EQ(
        run("local s = seen[1] return s.tag, s.type, s.code, s.ok, s.text"), "|HttpResponse|200|true|ab");
    EXPECT_EQ(run("return table.concat(seen[1].bytes, ',')"), "97,98,0,99,100,255");
    EXPECT_EQ(run("return seen[1].sameRequest"), nginx.url("/bin.dat"));
}

TEST_F(LuaHttpExtensions, FailuresReachTheHandlerThroughTheResponse)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    installRecorder();
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::pickFreePort()) + "/";
    ASSERT_EQ(run("get('" + nginx.url("/missing.json") + "', 'missing')"), "");
    ASSERT_EQ(run("get('" + refused + "', 'refused')"), "");
    ASSERT_TRUE(pumpUntil("#seen == 2"));
    // The two answers may come in either order, so they are looked up by tag. A 404 carries its
    // status but does not succeed; a refused connection has no status and gives 0.
    EXPECT_EQ(run("local r = {} for _, s in ipairs(seen) do r[s.tag] = s end "
                  "return r.missing.ok, r.missing.code, r.refused.ok, r.refused.code"),
        "false|404|false|0");
}

// A response handler may delete its own request or destroy the client that calls it, with
// more requests in flight; the client delivers nothing more of the destroyed client and
// a fresh one works afterwards.
TEST_F(LuaHttpExtensions, HandlersMayDeleteTheirRequestOrDestroyTheClient)
{
    NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("a.txt", "a");
    ASSERT_EQ(run("URL = '" + nginx.url("/a.txt") + "'"), "");
    ASSERT_EQ(run(R"(
        calls = {}
        function send(tag, handler)
            local request = HttpRequest:new()
            request:setRequestType(HttpRequest.kHttpGet)
            request:setUrl(URL)
            request:setTag(tag)
            request:registerScriptTapHandler(handler)
            HttpClient:getInstance():send(request)
            request:release()
        end
        function note(tag) calls[#calls + 1] = tag end
    )"),
        "");

    // The handler deletes the request while the client is still delivering its response, so the
    // client must not touch that request afterwards.
    ASSERT_EQ(
        run("send('delete', function(tag, response) note(tag) response:getHttpRequest():delete() end)"), "");
    ASSERT_TRUE(pumpUntil("#calls == 1"));
    EXPECT_EQ(run("return calls[1]"), "delete");

    // The second request is sent before the first is answered, so it is still known to the client
    // when the handler destroys it.
    ASSERT_EQ(run("send('destroy', function(tag) note(tag) HttpClient:destroyInstance() end) "
                  "send('behind', note)"),
        "");
    ASSERT_TRUE(pumpUntil("#calls >= 2"));
    frames(5);
    EXPECT_EQ(run("return calls[2]"), "destroy");

    // getInstance has to build a new client here, since the old one was destroyed by the handler.
    ASSERT_EQ(run("calls = {} send('fresh', note)"), "");
    ASSERT_TRUE(pumpUntil("calls[#calls] == 'fresh'"));
    // Handlers run during the pumping, outside the run calls checked above, so their errors are
    // looked for in the log.
    EXPECT_FALSE(m_logs.containsSubstring("[LUA ERROR]"));
}

TEST_F(LuaHttpExtensions, RequestDataKeepsExactlyTheGivenBytes)
{
    CaptureServer server([](const std::string&, CaptureServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    ASSERT_TRUE(server.start());
    installRecorder();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/post";
    // The count of 7 takes k=1, a zero byte and v=2, and drops the rest. The header list is
    // deleted right after setHeaders, so the request needs its own copy. The request is not
    // released after sending because the test still reads it.
    ASSERT_EQ(run(R"(
        post = HttpRequest:new()
        post:setRequestType(HttpRequest.kHttpPost)
        post:setUrl(')"
                  + url + R"(')
        post:setRequestData('k=1\0v=2\0rest', 7)
        local headers = StringList:new()
        headers:push_back('X-Token: abc')
        post:setHeaders(headers)
        headers:delete()
        post:registerScriptTapHandler(record)
        HttpClient:getInstance():send(post)
    )"),
        "");
    EXPECT_EQ(run("return post:getRequestDataSize(), post:getHeaders():size(), post:getHeaders():at(0)"),
        "7|1|X-Token: abc");
    ASSERT_TRUE(pumpUntil("#seen == 1"));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = server.requests()[0];
    EXPECT_NE(sent.find("\r\nX-Token: abc\r\n"), std::string::npos) << sent;
    // Skipping the four bytes of the blank line leaves the body. All of the remainder is compared,
    // so surplus bytes would fail as well.
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), std::string("k=1\0v=2", 7));

    // A count past the end of the string takes the string and no more.
    EXPECT_EQ(run("local r = HttpRequest:new() r:setRequestData('a\\0b', 100) "
                  "local n = r:getRequestDataSize() r:delete() return n"),
        "3");
    EXPECT_EQ(run("post:delete()"), "");
}

TEST_F(LuaHttpExtensions, ScriptVisibleNamesAndValues)
{
    // Scripts may rely on these numbers, so a reordered enumeration would break them.
    EXPECT_EQ(run("return HttpRequest.kHttpGet, HttpRequest.kHttpPost, HttpRequest.kHttpUnkown"), "0|1|4");
    EXPECT_EQ(
        run("local c = HttpClient:getInstance() return c:getTimeoutForConnect(), c:getTimeoutForRead()"),
        "10|20");
    // These values differ from the defaults read just before, which shows that the setters take
    // effect.
    EXPECT_EQ(run("local c = HttpClient:getInstance() c:setTimeoutForConnect(5) c:setTimeoutForRead(7) "
                  "return c:getTimeoutForConnect(), c:getTimeoutForRead()"),
        "5|7");
    // The handler id is non-zero while a function is registered and returns to 0 once it is
    // removed.
    EXPECT_EQ(run(R"(
        local r = HttpRequest()
        r:setTag('t') r:setUrl('http://127.0.0.1/x') r:setRequestType(HttpRequest.kHttpPost)
        r:registerScriptTapHandler(function() end)
        local id = r:getScriptTapHandler()
        r:unregisterScriptTapHandler()
        return r:getTag(), r:getUrl(), r:getRequestType(), id ~= 0, r:getScriptTapHandler(),
            tolua.type(HttpRequest:new():autorelease())
    )"),
        "t|http://127.0.0.1/x|1|true|0|HttpRequest");
    // The last argument of find asks for plain text; otherwise Lua would read the square brackets
    // as a character class.
    EXPECT_EQ(run("local r = HttpRequest:new() "
                  "local ok, message = pcall(function() r:registerScriptTapHandler(3) end) r:delete() "
                  "return message:find('[not function]', 1, true) ~= nil"),
        "true");
    // A handle kept past destroyInstance names nothing any more.
    EXPECT_EQ(run("local c = HttpClient:getInstance() HttpClient:destroyInstance() "
                  "local ok, message = pcall(function() return c:getTimeoutForRead() end) "
                  "return ok, HttpClient:getInstance():getTimeoutForRead()"),
        "false|20");
    // Values are stored as single bytes: 300 becomes 300 - 256 = 44 and -1 becomes 255. Index 2 is
    // past the end and gives -1, which no stored byte can equal.
    EXPECT_EQ(
        run("local b = ByteList:new() b:push_back(300) b:push_back(-1) "
            "local r = b:size() .. ',' .. b:at(0) .. ',' .. b:at(1) .. ',' .. b:at(2) b:delete() return r"),
        "2,44,255,-1");
    // A string list read outside its strings is an error, not an empty string.
    EXPECT_EQ(
        run("local l = StringList() l:push_back('a') "
            "local ok, message = pcall(function() return l:at(5) end) "
            "local okNegative = pcall(function() return l:at(-1) end) "
            "return ok, okNegative, l:at(0), message:find('outside the list of 1 strings', 1, true) ~= nil"),
        "false|false|a|true");
}

} // namespace
