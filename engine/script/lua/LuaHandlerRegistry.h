#pragma once

struct lua_State;

namespace engine {

// Script handlers: a Lua function held in a table of the state's registry under an int
// id, which native objects keep instead of the function. 0 means no handler.
// Ids are unique for the whole process, so an id kept by a native object across a
// script restart never names a handler of the new state. Main thread only.
class LuaHandlerRegistry {
public:
    // Creates the handler table of a state; called once per state.
    static void open(lua_State* L);

    // Stores the function at index and returns its new id; 0 when the value there is
    // not a function.
    static int reference(lua_State* L, int index);

    // Pushes the function held under id, or nil; returns whether there was one.
    static bool push(lua_State* L, int id);

    // Drops the function held under id. 0 and unknown ids are ignored.
    static void remove(lua_State* L, int id);

    // How many handlers the state holds (diagnostics and tests).
    static int count(lua_State* L);
};

} // namespace engine
