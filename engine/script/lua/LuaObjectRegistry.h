#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

struct lua_State;

namespace engine {

class Ref;

// Keeps one userdata per live engine object in each Lua state and invalidates it when the
// object is destroyed: the userdata's pointer is set to null (so a later call raises
// tolua++'s "invalid 'self'" error instead of touching freed memory) and tolua++'s
// caches keyed by the object's address are cleared (so a new object at the same address
// gets a userdata of its own, and a collector can never delete it by mistake).
// Main thread only.
class LuaObjectRegistry {
public:
    // Prepares a state (called once per state, after tolua_open) and installs the Ref
    // destroy hook. The registry forgets the state by itself when the state is closed,
    // whoever closes it. Returns a serial that tells this state apart from a later one
    // that happens to get the same address.
    static std::uint64_t open(lua_State* L);

    // Pushes object as typed userdata without taking ownership (nil for null). value is
    // the object's address as its static type names it; it is the key tolua++ uses.
    static void push(lua_State* L, Ref* object, void* value, const char* type);

    // The same without looking up the object's own class: value is pushed as type, and
    // tracked as object's when object is not null (a Ref reached through an interface).
    static void pushAs(lua_State* L, Ref* object, void* value, const char* type);

    // Invalidates every userdata of object in every open state. The Ref destroy hook.
    // Objects may die on worker threads (their last release there), which must not touch
    // Lua: then the work is queued and done on the main thread before Lua next sees an
    // object (a push, a generated type check, a handler call).
    static void invalidate(Ref* object);

    // Does the queued work of invalidate(), and the handler removals asked for off the
    // main thread. Main thread only; cheap when nothing is queued.
    static void processPending()
    {
        if (s_pending.load(std::memory_order_acquire))
            processPendingNow();
    }

    // The byte processPending() tests (a std::atomic<bool>), for the fast bound calls,
    // which read it from Lua through the FFI and take the classic path while it is set.
    static const void* pendingFlag() { return &s_pending; }

    // Clears the userdata at index as if its object had died: null pointer, no tolua++
    // cache entry or collector for its address. For a script's delete() of a value type.
    static void forget(lua_State* L, int index);

    // Drops a handler id of every open state now on the main thread, later from others.
    static void removeHandlerAnyThread(int handler);

    // Whether the caller runs on the thread that opens the Lua states.
    static bool onOpeningThread();

    // Names the script class of a native class, so that an object reached through a base
    // pointer (an array element, a child, a handler argument typed "Node") is pushed as
    // what it really is when that class is registered in the state.
    static void nameType(const std::type_info& type, const char* scriptName);
    template <class T> static void nameType(const char* scriptName) { nameType(typeid(T), scriptName); }

    // Changes whenever a state is opened or closed, so that caches keyed by addresses of
    // Lua objects can tell that those addresses may now name something else.
    static std::uint64_t generation() { return s_generation; }

    // Whether L, opened with serial, has not been closed.
    static bool isOpen(lua_State* L, std::uint64_t serial);

private:
    // Records the userdata on top of the stack as object's.
    static void track(lua_State* L, Ref* object);
    static void processPendingNow();

    static std::atomic<bool> s_pending;
    static inline std::uint64_t s_generation = 1;
    // The finaliser of a state's sentinel: the state is being closed.
    static int onStateClosed(lua_State* L);
};

} // namespace engine
