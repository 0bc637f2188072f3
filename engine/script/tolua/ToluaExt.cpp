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

} // namespace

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
