/*
 * Drives the static NDKHelper bridge from both ends: scripts send messages and register listeners,
 * while the tests play the native side with deliverNativeMessage. Listening looks up a global Lua
 * function by name and keeps it as a handler, so the tests watch both the listener count and the
 * handler count of the Lua state. Text from run shows script results joined by '|' and script
 * errors as "error: ...". The bridge's state is not tied to a fixture object, so it has to be
 * emptied after each test.
 */
#include "host/NDKHelper.h"
#include "host/ScriptEngineState.h"

#include "support/LogCapture.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

using testsupport::LogCapture;

namespace {

class NDKHelperBridge : public hosttest::ScriptEngineState {
protected:
    // The reset comes before the base TearDown because it releases handlers held in the Lua state,
    // which has to be there still. Messages left behind would upset the next test that counts
    // them.
    void TearDown() override
    {
        NDKHelper::reset();
        NDKHelper::clearSentMessages();
        hosttest::ScriptEngineState::TearDown();
    }
};

TEST_F(NDKHelperBridge, SentMessagesAreLoggedAndKept)
{
    LogCapture log;
    EXPECT_EQ(run("NDKHelper:sendMessageToNative('buy', '{\"item\":3}')"), "");
    // A call with no result and one that returns an empty string both come out of run as "", so
    // this line cannot tell them apart; the next test does.
    EXPECT_EQ(run("return NDKHelper:sendMessageToNativeSync('deviceId', '')"), "");
    ASSERT_EQ(NDKHelper::sentMessages().size(), 2u);
    EXPECT_EQ(NDKHelper::sentMessages()[0].method, "buy");
    EXPECT_EQ(NDKHelper::sentMessages()[0].params, "{\"item\":3}");
    EXPECT_EQ(NDKHelper::sentMessages()[1].method, "deviceId");
    EXPECT_TRUE(log.contains("NDKHelper send buy {\"item\":3}"));
    // The blank at the end is the separator before the empty params, so it belongs to the expected
    // line.
    EXPECT_TRUE(log.contains("NDKHelper send sync deviceId "));
}

// Asks for type and length inside Lua, where nil and an empty string differ: nil would give the
// type "nil" and make '#' raise an error.
TEST_F(NDKHelperBridge, TheSynchronousAnswerIsAnEmptyString)
{
    EXPECT_EQ(
        run("local answer = NDKHelper:sendMessageToNativeSync('version', 'x') return type(answer), #answer"),
        "string|0");
}

TEST_F(NDKHelperBridge, ACallbackReachesTheListenerOfItsName)
{
    run("function onLogin(p) GOT = (GOT or '') .. p .. ';' end function onPay(p) PAID = p end");
    run("NDKHelper:listenNativeMessage('onLogin') NDKHelper:listenNativeMessage('onPay')");
    EXPECT_EQ(NDKHelper::listenerCount(), 2u);
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onLogin", "alice"));
    // The explicit length carries the zero byte; building the string from the bare literal would
    // stop after the first b.
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onLogin", std::string("b\0b", 3)));
    EXPECT_FALSE(NDKHelper::deliverNativeMessage("onLogout", "x"));
    // The length is 14: "alice;" is 6 bytes, "b\0b;" is 4 and "|nil" is 4. PAID stays nil because
    // no message named onPay was delivered.
    EXPECT_EQ(run("return GOT, PAID"), std::string("alice;b\0b;|nil", 14));
}

TEST_F(NDKHelperBridge, ListeningAgainReplacesAndReleasesTheEarlierHandler)
{
    run("function onPay(p) WHO = 'first' end NDKHelper:listenNativeMessage('onPay')");
    // Counted after the first registration, so an equal count later means that the old handler was
    // released; a leaked one would make it one higher.
    const int handlers = engine::LuaHandlerRegistry::count(L);
    run("function onPay(p) WHO = 'second' end NDKHelper:listenNativeMessage('onPay')");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), handlers);
    EXPECT_EQ(NDKHelper::listenerCount(), 1u);
    NDKHelper::deliverNativeMessage("onPay", "");
    EXPECT_EQ(run("return WHO"), "second");
}

TEST_F(NDKHelperBridge, ANameWithoutAFunctionRegistersNothing)
{
    LogCapture log;
    // A global that is a number and one that does not exist are both turned away, and neither
    // raises a Lua error.
    run("notAFunction = 3 NDKHelper:listenNativeMessage('notAFunction') "
        "NDKHelper:listenNativeMessage('absent')");
    EXPECT_EQ(NDKHelper::listenerCount(), 0u);
    EXPECT_TRUE(log.contains("NDKHelper listen absent: no such function"));
}

TEST_F(NDKHelperBridge, ResetReleasesEveryHandler)
{
    const int before = engine::LuaHandlerRegistry::count(L);
    run("function a() end function b() end NDKHelper:listenNativeMessage('a') "
        "NDKHelper:listenNativeMessage('b')");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before + 2);
    EXPECT_EQ(run("NDKHelper:reset()"), "");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
    EXPECT_EQ(NDKHelper::listenerCount(), 0u);
    // False means that no listener has that name, although the Lua function a itself still exists
    // as a global.
    EXPECT_FALSE(NDKHelper::deliverNativeMessage("a", ""));
}

TEST_F(NDKHelperBridge, AFailingListenerIsLoggedAndTheBridgeGoesOn)
{
    run("function onBoom(p) error('listener broke: ' .. p) end NDKHelper:listenNativeMessage('onBoom')");
    LogCapture log;
    // True says that a listener was found and called, not that it succeeded; the Lua error goes to
    // the log.
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onBoom", "x"));
    EXPECT_TRUE(log.containsSubstring("listener broke: x"));
    // An error message left on the Lua stack would pile up with each failing delivery.
    EXPECT_EQ(lua_gettop(L), 0);
    // A listener may reset the bridge while it is being called.
    run("function onReset(p) NDKHelper:reset() RESET_SEEN = p end NDKHelper:listenNativeMessage('onReset')");
    // RESET_SEEN is set after the reset, so the function has to run to its end although its
    // handler has just been released.
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onReset", "now"));
    EXPECT_EQ(run("return RESET_SEEN"), "now");
    // The listener for onBoom was still registered too, so zero shows that the reset dropped both.
    EXPECT_EQ(NDKHelper::listenerCount(), 0u);
}

// A listener that listens again under its own name, inside the call, replaces itself:
// the running one finishes, the next message reaches the new one.
TEST_F(NDKHelperBridge, AListenerMayReplaceItselfWhileItRuns)
{
    // Message 1 adds "old:1;", puts a new function in the global, listens again and forces a
    // garbage collection while the old function is still running; "after;" proves that it
    // survived. Message 2 then adds "new:2;".
    run("function onSwap(p) SEEN = (SEEN or '') .. 'old:' .. p .. ';' "
        "onSwap = function(q) SEEN = SEEN .. 'new:' .. q .. ';' end "
        "NDKHelper:listenNativeMessage('onSwap') collectgarbage() SEEN = SEEN .. 'after;' end "
        "NDKHelper:listenNativeMessage('onSwap')");
    LogCapture log;
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onSwap", "1"));
    EXPECT_TRUE(NDKHelper::deliverNativeMessage("onSwap", "2"));
    EXPECT_EQ(run("return SEEN"), "old:1;after;new:2;");
    EXPECT_EQ(NDKHelper::listenerCount(), 1u);
    EXPECT_FALSE(log.containsSubstring("[LUA ERROR]"));
}

TEST_F(NDKHelperBridge, WrongArgumentsRaiseTheBindingError)
{
    // Arguments are counted with the object before the colon as #1, so the method is #2 and the
    // absent params are #3.
    EXPECT_EQ(run("NDKHelper:sendMessageToNative('only one')"),
        "error: error in function 'sendMessageToNative'.\n     argument #3 is '[no object]'; 'string' "
        "expected.\n");
    EXPECT_EQ(run("NDKHelper:listenNativeMessage({})"),
        "error: error in function 'listenNativeMessage'.\n     argument #2 is 'table'; 'string' expected.\n");
    EXPECT_TRUE(NDKHelper::sentMessages().empty());
}

} // namespace
