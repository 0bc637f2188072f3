/*
 * Prints which door was entered during a fast call, then aborts the process; with NDEBUG defined,
 * nothing here is compiled.
 */
#include "engine/script/lua/FastCallGuard.h"

#ifndef NDEBUG

#include <cstdio>
#include <cstdlib>

namespace engine {

void FastCallGuard::reportReentry(const char* door)
{
    std::fprintf(stderr,
        "fatal: %s entered Lua during a fast bound call (an FFI call from a compiled trace); "
        "the method is not a leaf and must leave the fast-call list in toluaext.lua\n",
        door);
    std::fflush(stderr);
    std::abort();
}

} // namespace engine

#endif
