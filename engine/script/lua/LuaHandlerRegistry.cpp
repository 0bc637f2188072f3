/*
 * Keeps Lua functions in one registry table per state, under ids drawn from a counter that all
 * states share. Storing, looking up, removing and counting go through pushHandlerTable, which on
 * success leaves the table on the stack for its caller to take off.
 */
#include "engine/script/lua/LuaHandlerRegistry.h"

#include "engine/script/lua/FastCallGuard.h"

#include <lua.hpp>

#include <climits>

namespace engine {

namespace {

char kHandlersKey;

int nextHandlerId()
{
    static int s_lastId = 0;
    // Wraps from INT_MAX to 1, so 0 stays free to mean no handler.
    s_lastId = s_lastId == INT_MAX ? 1 : s_lastId + 1;
    return s_lastId;
}

bool pushHandlerTable(lua_State* L)
{
    FastCallGuard::checkOutside("the handler registry");
    lua_pushlightuserdata(L, &kHandlersKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

} // namespace

void LuaHandlerRegistry::open(lua_State* L)
{
    lua_pushlightuserdata(L, &kHandlersKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    if (exists)
        return;
    lua_pushlightuserdata(L, &kHandlersKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int LuaHandlerRegistry::reference(lua_State* L, int index)
{
    if (!lua_isfunction(L, index))
        return 0;
    // A relative index would shift once the table is pushed; with three values on the stack, -1
    // becomes 3.
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    if (!pushHandlerTable(L)) {
        open(L);
        pushHandlerTable(L);
    }
    int id = nextHandlerId();
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    return id;
}

bool LuaHandlerRegistry::push(lua_State* L, int id)
{
    if (id == 0 || !pushHandlerTable(L)) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, -1, id);
    // Takes out the table beneath the value, so the caller gets exactly one new slot.
    lua_remove(L, -2);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    lua_pushnil(L);
    return false;
}

void LuaHandlerRegistry::remove(lua_State* L, int id)
{
    if (id == 0 || !pushHandlerTable(L))
        return;
    lua_pushnil(L);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}

int LuaHandlerRegistry::count(lua_State* L)
{
    if (!pushHandlerTable(L))
        return 0;
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++n;
        // Pops the value but leaves the key, which lua_next needs to continue.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

} // namespace engine
