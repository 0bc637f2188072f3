/*
 * Drives the EncryptoUtil and DynamicValue bindings from inside Lua: each test hands a script to
 * the fixture's state and compares the text that run gives back. Numbers therefore show up as
 * digits, and booleans go through tostring first. The deciphering tests need the fromhex helper
 * that SetUp defines, because EncryptoStr yields hex digits while DecryptoStr takes raw bytes.
 */
#include "host/LuaModuleState.h"

#include <gtest/gtest.h>

namespace {

class EncryptoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outer parentheses cut gsub's two results down to the string; without them the match
        // count would travel on as an extra argument to DecryptoStr.
        m_lua.run("function fromhex(h) return (h:gsub('..', function(c)"
                  " return string.char(tonumber(c, 16)) end)) end");
    }
    hosttest::LuaModuleState m_lua;
};

} // namespace

TEST_F(EncryptoScript, EncryptoStrGivesLowerCaseHex)
{
    EXPECT_EQ(m_lua.run("return #EncryptoUtil:EncryptoStr('hello')"), "16");
    EXPECT_EQ(m_lua.run("return EncryptoUtil:EncryptoStr('abc')"), "61626300");
    EXPECT_EQ(
        m_lua.run("return tostring(EncryptoUtil:EncryptoStr('some longer text'):find('[^0-9a-f]'))"), "nil");
}

TEST_F(EncryptoScript, DecryptoStrIsBinarySafe)
{
    EXPECT_EQ(m_lua.run("return EncryptoUtil:DecryptoStr(fromhex(EncryptoUtil:EncryptoStr('hello')))"),
        std::string("hello\0\0\0", 8));
    // Some ciphertexts hold a zero byte; they must decipher all the same.
    EXPECT_EQ(m_lua.run("for i = 0, 5000 do"
                        "  local text = 'value-' .. i"
                        "  local cipher = fromhex(EncryptoUtil:EncryptoStr(text))"
                        "  if cipher:find('\\0') then"
                        "    return EncryptoUtil:DecryptoStr(cipher):sub(1, #text) == text and 'ok' or 'bad'"
                        "  end"
                        " end return 'none found'"),
        "ok");
}

TEST_F(EncryptoScript, DynamicValues)
{
    EXPECT_EQ(m_lua.run("local v = DynamicValueInt:create(42) local a = v:getValue() v:setValue(-7)"
                        " return a .. ',' .. v:getValue()"),
        "42,-7");
    EXPECT_EQ(m_lua.run("local b = DynamicValueBool:create(true) local a = b:getValue() b:setValue(false)"
                        " return tostring(a) .. ',' .. tostring(b:getValue())"),
        "true,false");
    // 5 + 6 gives 11 and the bool that was never set reads false, hence "11false". Of these
    // objects, the script releases just the one made by new.
    EXPECT_EQ(m_lua.run("local v = DynamicValueInt() v:setValue(5) local w = DynamicValueInt:new()"
                        " w:setValue(6) local s = v:getValue() + w:getValue() w:release()"
                        " local b = DynamicValueBool:new_local() return s .. tostring(b:getValue())"),
        "11false");
    EXPECT_EQ(m_lua.run("return tostring(tolua.type(DynamicValueInt:create(1)))"), "DynamicValueInt");
}
