#pragma once

namespace engine {

// Native code that a compiled Lua trace calls through LuaJIT's FFI (the fast bound calls
// of toluaext.lua) must not enter that Lua state through the C API: the trace keeps
// values in registers and stack slots that the state does not know about yet, so a
// handler call, an object push or an invalidation from inside such a call corrupts the
// state. Debug builds count the fast calls under way (a guard around each) and abort at
// every door into Lua (the Lua stack, the object and handler registries) when one is.
class FastCallGuard {
public:
#ifndef NDEBUG
    FastCallGuard()
    {
        ++s_depth;
    }
    ~FastCallGuard()
    {
        --s_depth;
    }
    FastCallGuard(const FastCallGuard&) = delete;
    FastCallGuard& operator=(const FastCallGuard&) = delete;
    // Aborts with a message naming door when a fast call is under way.
    static void checkOutside(const char* door)
    {
        if (s_depth > 0)
            reportReentry(door);
    }

private:
    [[noreturn]] static void reportReentry(const char* door);
    static inline int s_depth = 0;
#else
    static void checkOutside(const char* /*door*/) { }
#endif
};

} // namespace engine
