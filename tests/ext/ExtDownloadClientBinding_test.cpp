/*
 * Runs short Lua chunks against the download module's binding and compares the text of each
 * chunk's result. The chunks of one test share the Lua state of its DownloadWorld, so a global
 * such as keep or owned set by one eval is still there for the next. Ownership is checked from
 * outside, by counting the registered Lua handlers before and after a request or the client goes
 * away.
 */
#include "engine/script/lua/LuaHandlerRegistry.h"

#include "ext/support/DownloadWorld.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace {

// The script side of the download module, through the generated binding.
class ExtDownloadClientBindingTest : public ::testing::Test {
protected:
    // Runs chunk and returns its one result as text; a Lua error comes back as
    // "error: <message>", without the chunk's position.
    std::string eval(const std::string& chunk)
    {
        lua_State* L = m_world.state();
        std::string result;
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            std::string message = lua_tostring(L, -1);
            if (size_t at = message.find("]:1: ");
                message.rfind("[string ", 0) == 0 && at != std::string::npos)
                message.erase(0, at + 5);
            result = "error: " + message;
        } else {
            // lua_isstring also accepts numbers, so handler 0 reads as "0". A boolean would give
            // only its type name, which is why the chunks wrap booleans in tostring.
            result = lua_isnil(L, -1) ? "nil"
                                      : (lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
        }
        // Clears the stack only after the text was copied, since Lua's string pointers hold only
        // while the value is there.
        lua_settop(L, 0);
        return result;
    }
    int handlers() { return engine::LuaHandlerRegistry::count(m_world.state()); }

    testsupport::DownloadWorld m_world;
};

TEST_F(ExtDownloadClientBindingTest, RequestFieldsRoundTrip)
{
    EXPECT_EQ(eval("local r = DownloadRequest() r:setUrl('http://127.0.0.1/a.zip') return r:getUrl()"),
        "http://127.0.0.1/a.zip");
    EXPECT_EQ(
        eval("local r = DownloadRequest() r:setSavePath('/tmp/a.zip') return r:getSavePath()"), "/tmp/a.zip");
    EXPECT_EQ(eval("local r = DownloadRequest() r:setTag('patch-3') return r:getTag()"), "patch-3");
    EXPECT_EQ(eval("local r = DownloadRequest() return tostring(r:getNeedRequestLength())"), "true");
    EXPECT_EQ(eval("local r = DownloadRequest() r:setNeedRequestLength(false) return "
                   "tostring(r:getNeedRequestLength())"),
        "false");
    EXPECT_EQ(eval("return DownloadRequest():getUserData()"), "nil");
    EXPECT_EQ(eval("return DownloadRequest():getScriptTapHandler()"), "0");
}

TEST_F(ExtDownloadClientBindingTest, ResponseKeepsItsRequestAndFields)
{
    // The script gives up its own reference before reading, so the URL can only come from a
    // request that the response keeps alive.
    EXPECT_EQ(eval("local q = DownloadRequest:new() q:setUrl('u1') local r = DownloadResponse(q) q:release()"
                   " return r:getDownloadRequest():getUrl()"),
        "u1");
    EXPECT_EQ(eval("local r = DownloadResponse(DownloadRequest()) r:setSucceed(true) r:setResponseCode(206)"
                   " r:setErrorBuffer('none') return tostring(r:isSucceed()) .. r:getResponseCode() .. "
                   "r:getErrorBuffer()"),
        "true206none");
}

TEST_F(ExtDownloadClientBindingTest, TapHandlerArgumentsAreChecked)
{
    // The object before the colon is argument 1, so the first written argument is reported as #2
    // and the second as #3.
    EXPECT_EQ(eval("DownloadRequest():registerScriptTapHandler(nil)"),
        "error: error in function 'registerScriptTapHandler'.\n     argument #2 is 'nil'; 'value' "
        "expected.\n");
    EXPECT_EQ(eval("DownloadRequest():registerScriptTapHandler(5)"),
        "error: error in function 'registerScriptTapHandler'.\n     argument #2 is 'number'; '[not "
        "function]' expected.\n");
    EXPECT_EQ(eval("ExtDownloadClient:getInstance():registerScriptHandler('x')"),
        "error: error in function 'registerScriptHandler'.\n     argument #2 is 'string'; '[not function]' "
        "expected.\n");
    EXPECT_EQ(eval("ExtDownloadClient:getInstance():setUpZipDir('a', 'b')"),
        "error: error in function 'setUpZipDir'.\n     argument #3 is 'string'; '[no object]' expected.\n");
}

TEST_F(ExtDownloadClientBindingTest, HandlersAreReleasedWhenReplacedUnregisteredOrDestroyed)
{
    // Later counts are relative to this one, so handlers registered by the world itself do not
    // matter.
    const int base = handlers();
    ASSERT_EQ(eval("keep = DownloadRequest:new() keep:registerScriptTapHandler(function() end)"
                   " keep:registerScriptTapHandler(function() end) return "
                   "tostring(keep:getScriptTapHandler() ~= 0)"),
        "true");
    EXPECT_EQ(handlers(), base + 1) << "registering again releases the previous handler";
    eval("keep:unregisterScriptTapHandler()");
    EXPECT_EQ(handlers(), base);
    EXPECT_EQ(eval("return keep:getScriptTapHandler()"), "0");

    // Deletes the request with its handler still registered, so the release has to come from the
    // destruction.
    eval("keep:registerScriptTapHandler(function() end) keep:delete() keep = nil");
    EXPECT_EQ(handlers(), base);

    eval("ExtDownloadClient:getInstance():registerScriptHandler(function() end)");
    EXPECT_EQ(handlers(), base + 1);
    eval("ExtDownloadClient:destroyInstance()");
    EXPECT_EQ(handlers(), base);
}

TEST_F(ExtDownloadClientBindingTest, CalledClassGivesACollectedRequestNewGivesAnOwnedOne)
{
    const int base = handlers();
    eval("local r = DownloadRequest() r:registerScriptTapHandler(function() end) r = nil");
    eval("owned = DownloadRequest:new() owned:registerScriptTapHandler(function() end)");
    EXPECT_EQ(handlers(), base + 2);
    // Only the request behind the dropped local r is unreachable here. The other is held by the
    // global owned and needs an explicit delete.
    eval("collectgarbage() collectgarbage()");
    EXPECT_EQ(handlers(), base + 1) << "the collected request was deleted, the owned one lives";
    eval("owned:delete() owned = nil");
    EXPECT_EQ(handlers(), base);
}

TEST_F(ExtDownloadClientBindingTest, OneClientPerProcess)
{
    // rawequal skips any __eq metamethod, so both calls must yield the very same Lua value.
    EXPECT_EQ(
        eval("return tostring(rawequal(ExtDownloadClient:getInstance(), ExtDownloadClient:getInstance()))"),
        "true");
}

} // namespace
