#include "engine/script/tolua/EngineBindings.h"

#include "lua_engine_actions.h"
#include "lua_engine_base.h"
#include "lua_engine_ccb.h"
#include "lua_engine_director.h"
#include "lua_engine_draw.h"
#include "lua_engine_geometry.h"
#include "lua_engine_label.h"
#include "lua_engine_platform.h"
#include "lua_engine_renderer.h"
#include "lua_engine_scene.h"
#include "lua_engine_sprite.h"
#include "lua_ScriptProxy.h"

namespace engine {

namespace {

// The lists are generated with the bindings, one per package file.
void nameEngineTypes()
{
    tolua_engine_base_name_types();
    tolua_engine_scene_name_types();
    tolua_engine_sprite_name_types();
    tolua_engine_label_name_types();
    tolua_engine_renderer_name_types();
    tolua_engine_draw_name_types();
    tolua_engine_actions_name_types();
    tolua_engine_director_name_types();
    tolua_engine_platform_name_types();
    tolua_engine_ccb_name_types();
    // Opened with the system's modules, but an engine class.
    tolua_ScriptProxy_name_types();
}

} // namespace

void registerEngineBindings(lua_State* L)
{
    static bool s_named = false;
    if (!s_named) {
        nameEngineTypes();
        s_named = true;
    }
    // Bases first: tolua++ copies a base's ancestry into a class when the class is
    // registered.
    tolua_engine_geometry_open(L);
    tolua_engine_base_open(L);
    tolua_engine_scene_open(L);
    tolua_engine_sprite_open(L);
    tolua_engine_label_open(L);
    tolua_engine_renderer_open(L);
    tolua_engine_draw_open(L);
    tolua_engine_actions_open(L);
    tolua_engine_director_open(L);
    tolua_engine_platform_open(L);
    tolua_engine_ccb_open(L);
}

} // namespace engine
