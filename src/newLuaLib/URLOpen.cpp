struct lua_State;

// The URL module is registered under an empty name, so its opener is tolua__open. A
// package file needs a file name, which makes the generated opener tolua_URL_open; this
// gives the module its own name back.
int tolua_URL_open(lua_State* L) __attribute__((weak));

int tolua__open(lua_State* L)
{
    return tolua_URL_open ? tolua_URL_open(L) : 1;
}
