/*
 * Opens the geometry bindings, then the base bindings, on the given Lua state.
 */
#include "engine/script/EngineBindings.h"

#include "lua_engine_base.h"
#include "lua_engine_geometry.h"

namespace engine {

void registerEngineBindings(lua_State* L)
{
    tolua_engine_geometry_open(L);
    tolua_engine_base_open(L);
}

} // namespace engine
