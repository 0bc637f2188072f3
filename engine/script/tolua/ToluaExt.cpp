#include "engine/script/tolua/ToluaExt.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct CheckEntry {
    const void* subject; // metatable of a userdata, or a class table
    const char* type; // the generated code's literal
    std::uint64_t generation;
};

// Direct-mapped: a collision only costs a call to tolua++.
CheckEntry s_checks[512];

CheckEntry& slotFor(const void* subject, const char* type)
{
    auto a = reinterpret_cast<std::uintptr_t>(subject);
    auto b = reinterpret_cast<std::uintptr_t>(type);
    std::uintptr_t h = (a >> 4) ^ (a >> 13) ^ (b >> 3) ^ (b >> 11);
    return s_checks[h % (sizeof s_checks / sizeof s_checks[0])];
}

// Raised by every write to a class table and every package open: each class's method
// cache compares it with the value it was filled under.
lua_Number s_indexGeneration = 1;

constexpr int kOriginalIndex = 1; // upvalues of the fast __index
constexpr int kCache = 2;
constexpr int kCacheGeneration = 3;

// tolua++'s class __index for everything but the cached case.
int originalIndex(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(kOriginalIndex));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int fastIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_type(L, 2) != LUA_TSTRING)
        return originalIndex(L);
    // The object's own fields (tolua++'s peer table) come before its class.
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    if (lua_tonumber(L, lua_upvalueindex(kCacheGeneration)) != s_indexGeneration) {
        lua_newtable(L);
        lua_replace(L, lua_upvalueindex(kCache));
        lua_pushnumber(L, s_indexGeneration);
        lua_replace(L, lua_upvalueindex(kCacheGeneration));
    }
    // The cache names the class table the walk found the key in; reading it there
    // again sees a script's assignment to an existing key, which skips __newindex.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kCache));
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // tolua++ takes a string that reads as a number for an index (operator[]).
    if (lua_isnumber(L, 2))
        return originalIndex(L);

    // tolua++'s walk: at each level the raw entry, then the level's .get variable. Only
    // raw entries are cached; variables are read every time.
    lua_settop(L, 2);
    lua_pushvalue(L, 1); // obj key obj
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2); // obj key mt
        lua_pushvalue(L, 2);
        lua_rawget(L, -2); // obj key mt value
        if (!lua_isnil(L, -1)) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, -3);
            lua_rawset(L, lua_upvalueindex(kCache));
            return 1;
        }
        lua_pop(L, 1);
        lua_pushstring(L, ".get");
        lua_rawget(L, -2); // obj key mt get
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2); // obj key mt get variable
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            if (lua_istable(L, -1)) {
                // An array variable: tolua++ builds and keeps its proxy.
                lua_settop(L, 2);
                return originalIndex(L);
            }
        }
        lua_settop(L, 3);
    }
    lua_pushnil(L);
    return 1;
}

// A write to a class table may add or shadow a method: every cache starts again.
int fastNewIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE)
        s_indexGeneration += 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Replaces field (__index or __newindex) of the metatable at the top of the stack by
// a closure of fast over the current function, unless it is one already.
void wrapEvent(lua_State* L, const char* field, lua_CFunction fast, int upvalues)
{
    lua_pushstring(L, field);
    lua_rawget(L, -2);
    lua_CFunction current = lua_tocfunction(L, -1);
    if (!current || current == fast) {
        lua_pop(L, 1);
        return;
    }
    if (upvalues == 3) {
        lua_newtable(L);
        lua_pushnumber(L, 0); // never a live generation: fills on first use
    }
    lua_pushcclosure(L, fast, upvalues);
    lua_pushstring(L, field);
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

} // namespace

void toluaext_install_fast_index(lua_State* L)
{
    s_indexGeneration += 1;
    // tolua++ keeps registry[name] = metatable and registry[metatable] = name for every
    // class it knows; the second half tells its metatables from other registry tables.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) { // key value
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                wrapEvent(L, "__index", fastIndex, 3);
                wrapEvent(L, "__newindex", fastNewIndex, 1);
            }
        }
        lua_pop(L, 1);
    }
    // The root of every class chain: writes to a root class's table reach its __newindex.
    lua_pushstring(L, "tolua_commonclass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        wrapEvent(L, "__newindex", fastNewIndex, 1);
    lua_pop(L, 1);
}

int toluaext_isfunction(lua_State* L, int lo, const char* /*type*/, int def, tolua_Error* err)
{
    if (def && lua_gettop(L) < abs(lo))
        return 1;
    if (lua_isfunction(L, lo))
        return 1;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

int toluaext_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // Objects that died on a worker thread are invalidated before a script reaches them.
    engine::LuaObjectRegistry::processPending();
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
        return tolua_isusertype(L, lo, type, def, err);
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    std::uint64_t generation = engine::LuaObjectRegistry::generation();
    CheckEntry& entry = slotFor(metatable, type);
    if (entry.subject == metatable && entry.type == type && entry.generation == generation)
        return 1;
    if (!tolua_isusertype(L, lo, type, def, err))
        return 0;
    entry = { metatable, type, generation };
    return 1;
}

int toluaext_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) != LUA_TTABLE)
        return tolua_isusertable(L, lo, type, def, err);
    const void* table = lua_topointer(L, lo);
    std::uint64_t generation = engine::LuaObjectRegistry::generation();
    CheckEntry& entry = slotFor(table, type);
    if (entry.subject == table && entry.type == type && entry.generation == generation)
        return 1;
    if (!tolua_isusertable(L, lo, type, def, err))
        return 0;
    entry = { table, type, generation };
    return 1;
}

ToluaextHandlerId toluaext_ref_function(lua_State* L, int lo, int def)
{
    if (lua_gettop(L) < abs(lo) || !lua_isfunction(L, lo))
        return { def };
    return { engine::LuaHandlerRegistry::reference(L, lo) };
}

void toluaext_remove_function_by_refid(lua_State* L, int refid)
{
    engine::LuaHandlerRegistry::remove(L, refid);
}

int toluaext_get_function_by_refid(lua_State* L, int refid)
{
    return engine::LuaHandlerRegistry::push(L, refid) ? 1 : 0;
}

void toluaext_refuse(lua_State* L, const char* function, const char* why)
{
    luaL_error(L, "refused in function '%s': %s", function, why);
    abort(); // luaL_error does not return
}

void toluaext_forget(lua_State* L, int index)
{
    engine::LuaObjectRegistry::forget(L, index);
}

std::string toluaext_tocppstring(lua_State* L, int lo, const char* def)
{
    std::size_t length = 0;
    const char* text = lua_gettop(L) < abs(lo) ? nullptr : lua_tolstring(L, lo, &length);
    if (!text)
        return def ? def : "";
    return std::string(text, length);
}

bool toluaext_isscriptref(lua_State* L, int index)
{
    tolua_Error error;
    return toluaext_isusertype(L, index, "Ref", 0, &error) != 0;
}
