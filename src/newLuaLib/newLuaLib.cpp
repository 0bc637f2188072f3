#include "newLuaLib/newLuaLib.h"

#include "engine/script/driver/ScriptTestDriver.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <iterator>

// Modules land one package file at a time. Each open function is declared weak, so a
// row whose module is not linked yet resolves to null and is skipped; adding
// src/newLuaLib/<Module>.pkg is all it takes for the row to start registering.
// tolua++ emits the open functions with C++ linkage.
#define COURTSIDE_WEAK_OPEN(fn) int fn(lua_State*) __attribute__((weak));
COURTSIDE_WEAK_OPEN(tolua_util_json_open)
COURTSIDE_WEAK_OPEN(tolua_ExtDownloadClient_open)
COURTSIDE_WEAK_OPEN(tolua_TableView_open)
COURTSIDE_WEAK_OPEN(tolua_ZLattice_open)
COURTSIDE_WEAK_OPEN(tolua_lua_SortNode_open)
COURTSIDE_WEAK_OPEN(tolua_lua_SortLayer_open)
COURTSIDE_WEAK_OPEN(tolua_luaVuRori_open)
COURTSIDE_WEAK_OPEN(tolua_ExpLabelBMFont_open)
COURTSIDE_WEAK_OPEN(tolua_perspectiveNode_open)
COURTSIDE_WEAK_OPEN(tolua_perspectiveCircleUi_open)
COURTSIDE_WEAK_OPEN(tolua_UtilExt_open)
COURTSIDE_WEAK_OPEN(tolua_ExtProgressBar_open)
COURTSIDE_WEAK_OPEN(tolua_ExtCountdownLabel_open)
COURTSIDE_WEAK_OPEN(tolua_LayerColorExt_open)
COURTSIDE_WEAK_OPEN(tolua_ExtProgressTime_open)
COURTSIDE_WEAK_OPEN(tolua_ExtDrawNode_open)
COURTSIDE_WEAK_OPEN(tolua_DynamicValueInt_open)
COURTSIDE_WEAK_OPEN(tolua_DynamicValueBool_open)
COURTSIDE_WEAK_OPEN(tolua_LuaHttpExtensions_open)
COURTSIDE_WEAK_OPEN(tolua_CircleUi_open)
COURTSIDE_WEAK_OPEN(tolua_StepView_open)
COURTSIDE_WEAK_OPEN(tolua_ColorLabelTTF_open)
COURTSIDE_WEAK_OPEN(tolua_StrokeLabelTTF_open)
COURTSIDE_WEAK_OPEN(tolua_UnfoldListItem_open)
COURTSIDE_WEAK_OPEN(tolua_UnfoldListExt_open)
COURTSIDE_WEAK_OPEN(tolua_VarnoScrollView_open)
COURTSIDE_WEAK_OPEN(tolua_AutoJoinNode_open)
COURTSIDE_WEAK_OPEN(tolua_ClipNode_open)
COURTSIDE_WEAK_OPEN(tolua_PageView_open)
COURTSIDE_WEAK_OPEN(tolua_TabButton_open)
// The platform's rich-text label and clip layer.
COURTSIDE_WEAK_OPEN(tolua_RichLabel_open)
// Row 33: the platform's engine extensions (EngineExtensions.pkg: the rectangle clipping
// node; the animation manager and draw node are the engine's classes and the script table
// view is row 4's, so none is registered twice), then its script-proxy module (the engine's
// ScriptProxy.pkg: event-handler object, interval call, file functions, platform
// constants), then LuaHttpClient, which takes the proxy module's event-handler object.
COURTSIDE_WEAK_OPEN(tolua_EngineExtensions_open)
COURTSIDE_WEAK_OPEN(tolua_ScriptProxy_open)
COURTSIDE_WEAK_OPEN(tolua_LuaHttpClient_open)
COURTSIDE_WEAK_OPEN(tolua_NDKHelper_open)
COURTSIDE_WEAK_OPEN(tolua_EncryptoUtil_open)
COURTSIDE_WEAK_OPEN(tolua_CircleMenu_open)
// The URL module's name is empty.
COURTSIDE_WEAK_OPEN(tolua__open)
// Opened after the fixed rows: the script-bound scene-file nodes.
COURTSIDE_WEAK_OPEN(tolua_luaCCB_open)
#undef COURTSIDE_WEAK_OPEN

// lua-cjson and LuaSocket, linked into the library; their C symbols bind to our LuaJIT.
extern "C" int luaopen_cjson(lua_State* L);
extern "C" int luaopen_socket_core(lua_State* L);

namespace {

// Enters the lua-cjson opener in package.preload, so that require "cjson" opens it
// on first use in this state.
int preloadCjson(lua_State* L)
{
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_pushcfunction(L, luaopen_cjson);
            lua_setfield(L, -2, "cjson");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}

// Opens LuaSocket's core straight into the state. This LuaSocket leaves its table on the
// stack without making a global, so the table becomes the global "socket" (as scripts
// that use socket.* directly expect) and package.loaded["socket.core"] (so that the
// script-side socket.lua requires this instance instead of loading a second copy).
int openSocketCore(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_pushcfunction(L, luaopen_socket_core);
    if (lua_pcall(L, 0, 1, 0) == 0 && lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_setglobal(L, "socket");
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "loaded");
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, -3);
                lua_setfield(L, -2, "socket.core");
            }
        }
    }
    lua_settop(L, top);
    return 1;
}

struct Row {
    const char* name;
    int (*open)(lua_State*);
};

// The registry, in its fixed order. The platform rows (rich label, engine extensions,
// script proxy) come from the platform when it provides them.
const Row kRows[] = {
    { "cjson", preloadCjson },
    { "util_json", tolua_util_json_open },
    { "ExtDownloadClient", tolua_ExtDownloadClient_open },
    { "TableView", tolua_TableView_open },
    { "ZLattice", tolua_ZLattice_open },
    { "lua_SortNode", tolua_lua_SortNode_open },
    { "lua_SortLayer", tolua_lua_SortLayer_open },
    { "luaVuRori", tolua_luaVuRori_open },
    { "ExpLabelBMFont", tolua_ExpLabelBMFont_open },
    { "perspectiveNode", tolua_perspectiveNode_open },
    { "perspectiveCircleUi", tolua_perspectiveCircleUi_open },
    { "UtilExt", tolua_UtilExt_open },
    { "ExtProgressBar", tolua_ExtProgressBar_open },
    { "ExtCountdownLabel", tolua_ExtCountdownLabel_open },
    { "LayerColorExt", tolua_LayerColorExt_open },
    { "ExtProgressTime", tolua_ExtProgressTime_open },
    { "ExtDrawNode", tolua_ExtDrawNode_open },
    { "DynamicValueInt", tolua_DynamicValueInt_open },
    { "DynamicValueBool", tolua_DynamicValueBool_open },
    { "LuaHttpExtensions", tolua_LuaHttpExtensions_open },
    { "CircleUi", tolua_CircleUi_open },
    { "StepView", tolua_StepView_open },
    { "ColorLabelTTF", tolua_ColorLabelTTF_open },
    { "StrokeLabelTTF", tolua_StrokeLabelTTF_open },
    { "UnfoldListItem", tolua_UnfoldListItem_open },
    { "UnfoldListExt", tolua_UnfoldListExt_open },
    { "VarnoScrollView", tolua_VarnoScrollView_open },
    { "AutoJoinNode", tolua_AutoJoinNode_open },
    { "ClipNode", tolua_ClipNode_open },
    { "PageView", tolua_PageView_open },
    { "TabButton", tolua_TabButton_open },
    { "RichLabel", tolua_RichLabel_open },
    { "EngineExtensions", tolua_EngineExtensions_open },
    { "ScriptProxy", tolua_ScriptProxy_open },
    { "LuaHttpClient", tolua_LuaHttpClient_open },
    { "NDKHelper", tolua_NDKHelper_open },
    { "EncryptoUtil", tolua_EncryptoUtil_open },
    { "CircleMenu", tolua_CircleMenu_open },
    { "socket core", openSocketCore },
    { "", tolua__open },
};

} // namespace

extern "C" int luaopen_newLuaLib(lua_State* L)
{
    for (const Row& row : kRows) {
        if (!row.open)
            continue;
        // Each opener balances its own pushes in tolua++ style; the settop keeps a
        // stray result from one module out of the next.
        const int top = lua_gettop(L);
        row.open(L);
        lua_settop(L, top);
    }
    // Not a row of the fixed registry: a game built on scene files needs these, so they
    // follow the rows rather than take the place of one.
    if (tolua_luaCCB_open) {
        const int top = lua_gettop(L);
        tolua_luaCCB_open(L);
        lua_settop(L, top);
    }
    return 1;
}

namespace {

// Script tests run through the engine's driver see the system's modules as the game
// does. Installed when the library loads: the runner's --test mode calls the driver
// without starting the host.
[[maybe_unused]] const bool s_testModulesInstalled = [] {
    engine::ScriptTestDriver::setModuleOpener([](lua_State* L) { luaopen_newLuaLib(L); });
    return true;
}();

} // namespace

std::vector<NewLuaLibModule> newLuaLibModules()
{
    std::vector<NewLuaLibModule> modules;
    modules.reserve(std::size(kRows));
    for (const Row& row : kRows)
        modules.push_back({ row.name, row.open != nullptr });
    return modules;
}
