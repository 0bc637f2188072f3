#pragma once

#include <vector>

struct lua_State;

// Registers every native module of the system into L, in the registry's fixed order, on
// top of the engine's own classes. Called each time a script engine is created (launch
// and every restart). Returns 1; it cannot fail.
extern "C" __attribute__((visibility("default"))) int luaopen_newLuaLib(lua_State* L);

// The registry's rows in order: the module name (the middle of its open function's name)
// and whether its open function is linked into this build.
struct NewLuaLibModule {
    const char* name;
    bool linked;
};
std::vector<NewLuaLibModule> newLuaLibModules();
