#include "newLuaLib/newLuaLib.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

// A Lua state as the script engine makes it before the registry runs: standard
// libraries open.
class RegistryState : public testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Runs chunk and returns its one result as a string ("" when it is no string); fails
    // the test on a Lua error.
    std::string run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_settop(L, 0);
            return "";
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return result;
    }

    lua_State* L = nullptr;
};

TEST_F(RegistryState, ReturnsOneAndLeavesTheStackAsItFoundIt)
{
    lua_pushinteger(L, 7);
    EXPECT_EQ(luaopen_newLuaLib(L), 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

TEST_F(RegistryState, CjsonIsPreloadedNotOpened)
{
    luaopen_newLuaLib(L);
    EXPECT_EQ(run("return type(package.preload.cjson)"), "function");
    EXPECT_EQ(run("return tostring(package.loaded.cjson)"), "nil");
    EXPECT_EQ(run("local cjson = require 'cjson' return cjson.encode({ a = { 1, 2 } })"), "{\"a\":[1,2]}");
    EXPECT_EQ(run("local cjson = require 'cjson' return cjson.decode('[\"x\",3]')[1]"), "x");
}

TEST_F(RegistryState, SocketCoreIsOpenedAsGlobalAndForRequire)
{
    luaopen_newLuaLib(L);
    EXPECT_EQ(run("return type(socket)"), "table");
    EXPECT_EQ(run("return type(socket.tcp)"), "function");
    EXPECT_EQ(run("return tostring(require('socket.core') == socket)"), "true");
    // The core really works in this state: a UDP socket binds to the loopback.
    EXPECT_EQ(run("local u = socket.udp() assert(u:setsockname('127.0.0.1', 0)) "
                  "local ip = u:getsockname() u:close() return ip"),
        "127.0.0.1");
}

TEST_F(RegistryState, RegisteringTwiceIntoOneStateIsHarmless)
{
    luaopen_newLuaLib(L);
    luaopen_newLuaLib(L);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(run("return require('cjson').encode({ true })"), "[true]");
}

TEST(RegistryRows, KeepTheFixedOrderAndMarkWhatIsLinked)
{
    const auto modules = newLuaLibModules();
    ASSERT_EQ(modules.size(), 40u);
    const std::string expected[] = { "cjson", "util_json", "ExtDownloadClient", "TableView", "ZLattice",
        "lua_SortNode", "lua_SortLayer", "luaVuRori", "ExpLabelBMFont", "perspectiveNode",
        "perspectiveCircleUi", "UtilExt", "ExtProgressBar", "ExtCountdownLabel", "LayerColorExt",
        "ExtProgressTime", "ExtDrawNode", "DynamicValueInt", "DynamicValueBool", "LuaHttpExtensions",
        "CircleUi", "StepView", "ColorLabelTTF", "StrokeLabelTTF", "UnfoldListItem", "UnfoldListExt",
        "VarnoScrollView", "AutoJoinNode", "ClipNode", "PageView", "TabButton", "RichLabel",
        "EngineExtensions", "ScriptProxy", "LuaHttpClient", "NDKHelper", "EncryptoUtil", "CircleMenu",
        "socket core", "" };
    for (std::size_t i = 0; i < modules.size(); ++i)
        EXPECT_EQ(modules[i].name, expected[i]) << "row " << i;
    EXPECT_TRUE(modules.front().linked);
    EXPECT_TRUE(modules[35].linked);
    // Row 33, in its order: the engine extensions, the script-proxy module, LuaHttpClient
    // (whose creation takes the proxy module's event-handler object).
    EXPECT_TRUE(modules[32].linked);
    EXPECT_TRUE(modules[33].linked);
    EXPECT_TRUE(modules[34].linked);
    EXPECT_TRUE(modules[38].linked);
    EXPECT_TRUE(modules[39].linked);
}

// A package file whose name matches no row would be generated, linked and never opened:
// every package of the folder must be a linked row.
TEST(RegistryRows, EveryPackageFileIsARegisteredRow)
{
    // Bindings that exist but that the registry does not open (scene-file nodes).
    const std::set<std::string> kNotOpened = { "luaCCBNode", "luaShadeCCBLayer", "luaCCB" };
    const auto modules = newLuaLibModules();
    const std::filesystem::path folder = std::filesystem::path(COURTSIDE_SOURCE_DIR) / "src" / "newLuaLib";
    int packages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".pkg")
            continue;
        ++packages;
        std::string module = entry.path().stem().string();
        if (kNotOpened.count(module))
            continue;
        if (module == "URL")
            module = ""; // registered under an empty name
        auto row = std::find_if(
            modules.begin(), modules.end(), [&](const NewLuaLibModule& m) { return m.name == module; });
        ASSERT_NE(row, modules.end()) << entry.path().filename() << " has no row in the registry";
        EXPECT_TRUE(row->linked) << entry.path().filename() << " is not linked under its row's name";
    }
    EXPECT_GE(packages, 2);
}

} // namespace
