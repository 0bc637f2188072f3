/*
 * Checks Lua function arguments for bindings and trades them for handler ids kept by
 * LuaHandlerRegistry.
 */
#include "engine/script/ToluaExt.h"

#include "engine/script/LuaHandlerRegistry.h"

#include <cstdlib>

int toluaext_isfunction(lua_State* L, int lo, const char* /*type*/, int def, tolua_Error* err)
{
    // An absent argument passes only when def is set; abs makes negative indices comparable too.
    if (def && lua_gettop(L) < abs(lo))
        return 1;
    if (lua_isfunction(L, lo))
        return 1;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

ToluaextHandlerId toluaext_ref_function(lua_State* L, int lo, int def)
{
    // Anything but a function returns def as the id and registers nothing.
    if (lua_gettop(L) < abs(lo) || !lua_isfunction(L, lo))
        return {def};
    return {engine::LuaHandlerRegistry::reference(L, lo)};
}

void toluaext_remove_function_by_refid(lua_State* L, int refid)
{
    engine::LuaHandlerRegistry::remove(L, refid);
}

int toluaext_get_function_by_refid(lua_State* L, int refid)
{
    return engine::LuaHandlerRegistry::push(L, refid) ? 1 : 0;
}
