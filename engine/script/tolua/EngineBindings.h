#pragma once

struct lua_State;

namespace engine {

// Opens the engine's own script classes (value types, objects, scene, sprites, labels,
// actions, services) in a fixed order: bases before the classes that derive from them.
void registerEngineBindings(lua_State* L);

} // namespace engine
