/*
 * Drives the util_json class from Lua chunks and compares the strings they return, or the messages
 * of the errors they raise. Most chunks end by joining several results into one string, so a
 * single comparison covers them all. The harder part is lifetime: Lua's collector, explicit delete
 * calls and parent documents can each end a handle or the tree under it, and the chunks force
 * these in different orders to show that nothing is freed twice or read afterwards.
 */
#include "host/LuaModuleState.h"

#include <gtest/gtest.h>

namespace {

class util_jsonScript : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so no handles or globals carry over in this
    // state from one test to the next.
    hosttest::LuaModuleState m_lua;
};

} // namespace

TEST_F(util_jsonScript, TypeCodesAreClassConstants)
{
    EXPECT_EQ(m_lua.run("return table.concat({util_json.ENull, util_json.EString, util_json.ENumber,"
                        " util_json.EBool, util_json.EArray, util_json.ENode, util_json.EError}, ',')"),
        "0,1,2,3,4,5,6");
}

TEST_F(util_jsonScript, ConstructorsParseCopyOrStartEmpty)
{
    struct Case {
        const char* chunk;
        const char* result;
    };
    // The chunk with new stores the type before it calls delete, since a destroyed handle raises
    // an error when used. In the last chunk b is a copy of a, so adding m to b leaves a as it was.
    const Case cases[] = {
        { "return util_json('{\"a\":[1,2]}'):getFormatBuffer()", "{\"a\":[1,2]}" },
        { "return util_json:new_local('[true]'):getFormatBuffer()", "[true]" },
        { "local j = util_json:new('null') local t = j:nodeType() j:delete() return t", "0" },
        { "return util_json():nodeType()", "6" },
        { "return tostring(util_json('not json'):isEmpty())", "true" },
        { "local a = util_json('{\"k\":1}') local b = util_json(a) b:addJson('m', 2)"
          " return a:getFormatBuffer() .. b:getFormatBuffer()",
            "{\"k\":1}{\"k\":1,\"m\":2}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(m_lua.run(c.chunk), c.result);
    }
}

TEST_F(util_jsonScript, NumbersFromScriptsAreStoredAsIntegers)
{
    // Fractions are cut toward zero: 1.9 becomes 1 and -2.75 becomes -2. Text that reads as a
    // number is stored as one, so '12' loses its quotes, while 'text' stays a string and false a
    // boolean.
    EXPECT_EQ(m_lua.run("local j = util_json() j:addJson('a', 1.9) j:addJson('b', -2.75)"
                        " j:addJson('c', '12') j:addJson('d', 'text') j:addJson('e', false)"
                        " return j:getFormatBuffer()"),
        "{\"a\":1,\"b\":-2,\"c\":12,\"d\":\"text\",\"e\":false}");
    EXPECT_EQ(m_lua.run("local j = util_json() j:createArrayNode() j:addJson('x', 5) j:addJson('y', 's')"
                        " return j:getFormatBuffer()"),
        "[5,\"s\"]");
}

// The loop leaves hundreds of dead view handles for the collector. The result is then read through
// new views: "east", the list's count 3 and its third value 3 give "east33".
TEST_F(util_jsonScript, ChildViewsAreNotCollected)
{
    // Views pushed many times and collected must leave the parent's nodes alone.
    EXPECT_EQ(
        m_lua.run("local j = util_json('{\"team\":{\"name\":\"east\"},\"list\":[1,2,3]}')"
                  " for i = 1, 200 do local v = j:getNodeWithKey('team') local w = j:getNodeAt(1) end"
                  " collectgarbage() collectgarbage()"
                  " local list = j:getNodeWithKey('list')"
                  " return j:getNodeWithKey('team'):getNodeWithKey('name'):toStr() .. list:getNodeCount()"
                  " .. list:getNodeAt(2):toInt()"),
        "east33");
    // The count is 1 and the last index 0, so asking for the index equal to the count is one past
    // the end and gives nil, as a missing key does.
    EXPECT_EQ(m_lua.run("local j = util_json('{\"a\":1}')"
                        " return tostring(j:getNodeWithKey('b')) .. tostring(j:getNodeAt(j:getNodeCount()))"),
        "nilnil");
}

TEST_F(util_jsonScript, CollectedChildAppendedIsFreedOnceByTheParent)
{
    // The do block ends the scope of c, so its handle can be collected while p lives on. Writing p
    // afterwards would touch freed memory if the handle had taken the tree with it.
    EXPECT_EQ(m_lua.run("local p = util_json()"
                        " do local c = util_json() c:addJson('x', 1) p:addJson('c', c) end"
                        " collectgarbage() collectgarbage()"
                        " p:addJson('y', 2)"
                        " return p:getFormatBuffer()"),
        "{\"c\":{\"x\":1},\"y\":2}");
    // The parent goes first this time; the child handle is collected after it.
    EXPECT_EQ(m_lua.run("local c = util_json('{\"x\":1}')"
                        " do local p = util_json() p:addJson('c', c) end"
                        " collectgarbage() collectgarbage()"
                        " c = nil collectgarbage() return 'done'"),
        "done");
}

TEST_F(util_jsonScript, GettersAndIterators)
{
    EXPECT_EQ(m_lua.run("local j = util_json('{\"s\":\"txt\",\"f\":2.5,\"b\":true}')"
                        " return j:getNodeAt(0):getKey() .. j:getNodeWithKey('s'):toStr()"
                        " .. j:getNodeWithKey('f'):toFloat() .. j:getNodeWithKey('f'):toInt()"
                        " .. tostring(j:getNodeWithKey('b'):toBool())"),
        "stxt2.52true");
    // The word end is reserved in Lua, so the method is fetched by its string key and j is passed
    // by hand as self.
    EXPECT_EQ(m_lua.run("local j = util_json('[1]') local b, e = j:begin(), j['end'](j)"
                        " return tolua.type(b) .. ' ' .. tolua.type(e)"),
        "util_json_iterator util_json_iterator");
    // Scripts hold no library buffer, so freeing from a script is harmless.
    EXPECT_EQ(m_lua.run("local j = util_json('[1]') util_json:freeWriteBuffer(j) return j:getFormatBuffer()"),
        "[1]");
}

TEST_F(util_jsonScript, ArgumentErrorsAreLuaErrors)
{
    EXPECT_NE(
        m_lua.error("util_json():addJson({}, 1)").find("error in function 'addJson'."), std::string::npos);
    EXPECT_NE(
        m_lua.error("util_json():getNodeAt('x')").find("error in function 'getNodeAt'."), std::string::npos);
}

// Using a handle that was itself deleted, or a view whose document was deleted, raises a Lua
// error. An appended child differs: its own handle outlives the parent, so it answers as empty
// with type 6, giving "true6".
TEST_F(util_jsonScript, DestroyedHandlesRaiseErrorsInsteadOfReadingFreedMemory)
{
    EXPECT_NE(
        m_lua.error("local j = util_json('{\"a\":1}') local v = j:getNodeAt(0) j:delete() return v:toInt()")
            .find("invalid 'self'"),
        std::string::npos);
    EXPECT_NE(m_lua.error("local j = util_json:new_local('[1]') j:delete() return j:isEmpty()")
                  .find("invalid 'self'"),
        std::string::npos);
    // Deleting a collected document and then collecting it does not delete it twice.
    EXPECT_EQ(
        m_lua.run("local j = util_json:new_local('[1]') j:delete() j = nil collectgarbage() collectgarbage()"
                  " return 'ok'"),
        "ok");
    // Deleting a view leaves the parent whole.
    EXPECT_EQ(m_lua.run("local j = util_json('{\"a\":7}') j:getNodeAt(0):delete() collectgarbage()"
                        " return j:getNodeAt(0):toInt() .. j:getFormatBuffer()"),
        "7{\"a\":7}");
    // A child whose parent is gone reads as an empty document.
    EXPECT_EQ(m_lua.run("local c = util_json('{\"x\":1}') local p = util_json() p:addJson('c', c) p:delete()"
                        " return tostring(c:isEmpty()) .. c:nodeType()"),
        "true6");
}
