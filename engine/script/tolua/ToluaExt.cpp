#include "engine/script/tolua/ToluaExt.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// Registry keys (their addresses are unique light userdata).
char kPeersKey; // object -> its peer table, weak both ways (the object's env holds it)
char kFilledKey; // the class caches that hold entries: cache -> true
char kFastCallMakerKey; // the maker of fast-call wrappers, or false without FFI or JIT
char kAcceptedKey; // self type name -> the metatables tolua++ accepted for it: mt -> true

// A class's __index, one closure per class metatable. A Lua function, so that LuaJIT
// records it into the caller's trace (a C __index ends the trace and costs a second C
// call per method call). The object's peer table comes first, read from the mirror of
// peers because an object's env cannot be read from traced Lua; then the class table
// that the cache names for the key, read again each time so that a script's assignment
// to an existing key (which skips __newindex) shows at once. Everything else, and every
// miss, goes to slow, which fills the cache.
constexpr char kIndexFactory[] = R"(
local type, rawget = type, rawget
return function(peers, cache, slow)
    return function(object, key)
        if type(object) == "userdata" then
            local peer = rawget(peers, object) -- raw: no __index check on the weak metatable
            if peer ~= nil then
                local value = peer[key]
                if value ~= nil then
                    return value
                end
            end
            local owner = cache[key]
            if owner ~= nil then
                local value = rawget(owner, key)
                if value ~= nil then
                    return value
                end
            end
        end
        return slow(object, key)
    end
end
)";

// The maker of fast-call wrappers (toluaext_install_fast_calls), or nil when the FFI
// does not load or the JIT is off: an FFI call that is not compiled costs more than the
// classic call it would replace. Each wrapper is a function of its own (see installIndex),
// so that its shim, flag and helpers are constants of the traces that call it; the
// source and the C type are made once per shape (argument kinds, result). A wrapper takes the shim only when
// each of the binding's checks would pass on its fast path, so that every other call, errors included, is the
// binding's: the raw metatable (as tolua++ reads it) among those tolua++ accepted for self's type (accept
// asks tolua++ on a miss and records a yes), the exact count of arguments (a nil passed is one), each a
// number or a boolean (strings that read as numbers and nil for a boolean go to the binding), no object death
// queued by another thread (processPending would run first), and a live object (an invalidated userdata holds
// null).
constexpr char kFastCallMaker[] = R"lua(
local type, select, pcall, require, loadstring = type, select, pcall, require, loadstring
local format, gsub, concat, dump = string.format, string.gsub, table.concat, string.dump
if type(jit) ~= "table" or not jit.status() then
    return nil
end
local loaded, ffi = pcall(require, "ffi")
if not loaded or type(ffi) ~= "table" then
    return nil
end
local getmetatable = debug.getmetatable
local cast, typeof = ffi.cast, ffi.typeof
local voidpp = typeof("void**")
local flagType = typeof("const volatile uint8_t*")
local source = [=[
local select, type, getmetatable, cast, voidpp = ...
return function(binding, shim, accepted, accept, pending)
    return function(self, ...)
        if select("#", ...) == $count and pending[0] == 0 and type(self) == "userdata" then
            $unpack
            if $checks(accepted[getmetatable(self)] or accept(self)) then
                local object = cast(voidpp, self)[0]
                if object ~= nil then
                    $call
                end
            end
        end
        return binding(self, ...)
    end
end
]=]
local signatures = {}
local cTypes = { n = "double", b = "bool", v = "int" }
local bytecodes = {}
return function(flag, shimAddress, params, result, binding, accepted, accept)
    local key = params .. ":" .. result
    if not bytecodes[key] then
        local names, checks, cParams = {}, {}, { "void*" }
        for i = 1, #params do
            local kind = params:sub(i, i)
            names[i] = "a" .. i
            checks[i] = format("type(a%d) == %q and ", i, kind == "n" and "number" or "boolean")
            cParams[i + 1] = cTypes[kind]
        end
        local arguments = concat(names, ", ")
        local call = "shim(object" .. (#names > 0 and ", " .. arguments or "") .. ")"
        local text = gsub(source, "%$(%w+)", {
            count = tostring(#params),
            unpack = #names > 0 and "local " .. arguments .. " = ..." or "",
            checks = concat(checks),
            call = result == "v" and "if " .. call .. " ~= 0 then return end" or "return " .. call,
        })
        bytecodes[key] = dump(loadstring(text, "=toluaext fast call"))
        signatures[key] = typeof(cTypes[result] .. " (*)(" .. concat(cParams, ", ") .. ")")
    end
    local maker = loadstring(bytecodes[key], "=toluaext fast call")(select, type, getmetatable, cast, voidpp)
    return maker(binding, cast(signatures[key], shimAddress), accepted, accept, cast(flagType, flag))
end
)lua";

constexpr int kOriginalIndex = 1; // upvalues of slowIndex
constexpr int kCache = 2;
constexpr int kClass = 3;

void pushRegistryTable(lua_State* L, char* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Records the peer of the userdata at index in the mirror, or its lack of one (tolua++
// keeps the registry as the env of an object without a peer).
void syncPeer(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return;
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    pushRegistryTable(L, &kPeersKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, index);
    lua_getfenv(L, index);
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX) || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Empties every class cache that holds entries. Traces read the cache tables as
// constants, so they are cleared in place, never replaced.
void clearCaches(lua_State* L)
{
    pushRegistryTable(L, &kFilledKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    int filled = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, filled)) { // cache true
        lua_pop(L, 1);
        int cache = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, cache)) { // cache key owner
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, cache); // clearing the current field keeps lua_next valid
        }
        lua_pushvalue(L, cache);
        lua_pushnil(L);
        lua_rawset(L, filled);
    }
    lua_pop(L, 1);
}

// tolua++'s class __index for everything but the cached case.
int originalIndex(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(kOriginalIndex));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int slowIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_type(L, 2) != LUA_TSTRING)
        return originalIndex(L);
    // The object's own fields (tolua++'s peer table) come before its class. The env is
    // the truth; a peer found here that the mirror missed is recorded there.
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1)) {
            syncPeer(L, 1);
            return 1;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // tolua++ takes a string that reads as a number for an index (operator[]).
    if (lua_isnumber(L, 2))
        return originalIndex(L);

    // Only this class's objects fill its cache: the walk starts at the object's own
    // metatable, which is this class unless the closure was called by hand.
    lua_settop(L, 2);
    bool ownClass = lua_getmetatable(L, 1) && lua_rawequal(L, -1, lua_upvalueindex(kClass));
    lua_settop(L, 2);

    // tolua++'s walk: at each level the raw entry, then the level's .get variable. Only
    // raw entries are cached (the cache names the level); variables are read every time.
    lua_pushvalue(L, 1); // obj key obj
    while (lua_getmetatable(L, -1)) {
        lua_remove(L, -2); // obj key mt
        lua_pushvalue(L, 2);
        lua_rawget(L, -2); // obj key mt value
        if (!lua_isnil(L, -1)) {
            if (ownClass) {
                lua_pushvalue(L, 2);
                lua_pushvalue(L, -3);
                lua_rawset(L, lua_upvalueindex(kCache));
                pushRegistryTable(L, &kFilledKey);
                lua_pushvalue(L, lua_upvalueindex(kCache));
                lua_pushboolean(L, 1);
                lua_rawset(L, -3);
                lua_pop(L, 1);
            }
            return 1;
        }
        lua_pop(L, 1);
        lua_pushstring(L, ".get");
        lua_rawget(L, -2); // obj key mt get
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2); // obj key mt get variable
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            if (lua_istable(L, -1)) {
                // An array variable: tolua++ builds and keeps its proxy.
                lua_settop(L, 2);
                return originalIndex(L);
            }
        }
        lua_settop(L, 3);
    }
    lua_pushnil(L);
    return 1;
}

// Whether a write of the key at 2 to the class table at 1 reaches a .set variable on
// the table or up its chain. Bounded: a chain is a few classes long.
bool reachesSetter(lua_State* L)
{
    int top = lua_gettop(L);
    lua_pushvalue(L, 1);
    bool found = false;
    for (int depth = 0; depth < 64 && !found; ++depth) {
        lua_pushstring(L, ".set");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            found = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_settop(L, top);
    return found;
}

// A write to a class table may add or shadow a method: every cache starts again. A new
// key is stored in the table itself; tolua++ overflows the stack on one for any class
// below the root, so a script could not add a method to a derived class. A write to an
// object's field may give it a peer table (tolua++ makes one on the first such write),
// which the mirror records.
int fastNewIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE && !reachesSetter(L)) {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        clearCaches(L);
        return 0;
    }
    lua_pushvalue(L, 1);
    lua_insert(L, 1); // obj obj key value
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, lua_gettop(L) - 2, 0);
    if (lua_type(L, 1) == LUA_TTABLE)
        clearCaches(L);
    else
        syncPeer(L, 1);
    return 0;
}

// tolua.setpeer and debug.setfenv: the call, then the mirror of the first argument's
// peer. The results are the original's.
int peerSettingCall(lua_State* L)
{
    lua_pushvalue(L, 1);
    lua_insert(L, 1); // obj args...
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2); // obj f args...
    lua_call(L, lua_gettop(L) - 2, LUA_MULTRET);
    syncPeer(L, 1);
    lua_remove(L, 1);
    return lua_gettop(L);
}

// Replaces table[field] (a C function) by peerSettingCall over it, once.
void wrapPeerSetter(lua_State* L, const char* table, const char* field)
{
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, field);
        lua_CFunction current = lua_tocfunction(L, -1);
        if (current && current != peerSettingCall) {
            lua_pushcclosure(L, peerSettingCall, 1);
            lua_setfield(L, -2, field);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// Makes registry tables that live as long as the state, once.
void ensureRegistryTable(lua_State* L, char* key, const char* mode)
{
    pushRegistryTable(L, key);
    bool present = lua_istable(L, -1);
    lua_pop(L, 1);
    if (present)
        return;
    lua_pushlightuserdata(L, key);
    lua_newtable(L);
    if (mode) {
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int appendBytes(lua_State* /*L*/, const void* data, std::size_t size, void* buffer)
{
    static_cast<std::string*>(buffer)->append(static_cast<const char*>(data), size);
    return 0;
}

// Pushes a fixed chunk as a function, from its bytecode once it was compiled: it is
// loaded many times per state (a prototype of its own each time), and a state starts
// on every restart. The bytecode is the process's LuaJIT's; main thread only.
void loadChunk(lua_State* L, const char* source, std::size_t size, const char* name)
{
    static std::unordered_map<const char*, std::string> s_bytecode;
    std::string& bytecode = s_bytecode[source];
    if (bytecode.empty()) {
        if (luaL_loadbuffer(L, source, size, name) != 0)
            abort(); // a fixed chunk: it compiles
        lua_dump(L, appendBytes, &bytecode);
        return;
    }
    if (luaL_loadbuffer(L, bytecode.data(), bytecode.size(), name) != 0)
        abort();
}

// The metatable at the top of the stack gets the class __index over its current one
// (tolua++'s, a C function), unless it has it already.
void installIndex(lua_State* L)
{
    int metatable = lua_gettop(L);
    lua_pushstring(L, "__index");
    lua_rawget(L, metatable);
    if (!lua_tocfunction(L, -1)) { // ours already (a Lua function), or not tolua++'s
        lua_pop(L, 1);
        return;
    }
    int original = lua_gettop(L);
    // Loaded for each class: LuaJIT takes the upvalues of a function as constants only
    // while its prototype has made at most a few closures.
    loadChunk(L, kIndexFactory, sizeof kIndexFactory - 1, "=toluaext index");
    lua_call(L, 0, 1); // factory
    pushRegistryTable(L, &kPeersKey); // factory peers
    lua_newtable(L); // factory peers cache
    lua_pushvalue(L, original);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, metatable);
    lua_pushcclosure(L, slowIndex, 3); // factory peers cache slow
    lua_call(L, 3, 1); // __index
    lua_pushstring(L, "__index");
    lua_insert(L, -2);
    lua_rawset(L, metatable);
    lua_settop(L, metatable);
}

// Replaces __newindex of the metatable at the top of the stack by fastNewIndex over it,
// unless it is that already.
void installNewIndex(lua_State* L)
{
    lua_pushstring(L, "__newindex");
    lua_rawget(L, -2);
    lua_CFunction current = lua_tocfunction(L, -1);
    if (!current || current == fastNewIndex) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, fastNewIndex, 1);
    lua_pushstring(L, "__newindex");
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

// The fast-call maker of the state, loaded on first use; false (nothing pushed) without
// FFI or JIT.
bool pushFastCallMaker(lua_State* L)
{
    pushRegistryTable(L, &kFastCallMakerKey);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        loadChunk(L, kFastCallMaker, sizeof kFastCallMaker - 1, "=toluaext fast calls");
        if (lua_pcall(L, 0, 1, 0) != 0 || !lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushboolean(L, 0);
        }
        lua_pushlightuserdata(L, &kFastCallMakerKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// accept(self): whether tolua++ takes self, a full userdata, for the type named by
// upvalue 2; a yes records self's metatable in the table at upvalue 1. Positive answers
// only ever depend on the metatable, and a class never loses a base.
int acceptSelf(lua_State* L)
{
    lua_settop(L, 1);
    bool accepted = false;
    tolua_Error error;
    if (lua_type(L, 1) == LUA_TUSERDATA
        && tolua_isusertype(L, 1, lua_tostring(L, lua_upvalueindex(2)), 0, &error)
        && lua_getmetatable(L, 1)) {
        lua_pushboolean(L, 1);
        lua_rawset(L, lua_upvalueindex(1));
        accepted = true;
    }
    lua_pushboolean(L, accepted ? 1 : 0);
    return 1;
}

// Pushes the accepted-metatables table of a self type and its accept function.
void pushAccepted(lua_State* L, const char* selfType)
{
    ensureRegistryTable(L, &kAcceptedKey, nullptr);
    pushRegistryTable(L, &kAcceptedKey);
    lua_getfield(L, -1, selfType);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, selfType);
    }
    lua_remove(L, -2);
    lua_pushvalue(L, -1);
    lua_pushstring(L, selfType);
    lua_pushcclosure(L, acceptSelf, 2);
}

} // namespace

void toluaext_install_fast_calls(lua_State* L, const ToluaextFastCall* calls, int count)
{
    // Lua reads the flag as one byte.
    static_assert(sizeof(std::atomic<bool>) == 1 && std::atomic<bool>::is_always_lock_free);
    int top = lua_gettop(L);
    if (!pushFastCallMaker(L))
        return;
    int maker = lua_gettop(L);
    for (int i = 0; i < count; ++i) {
        const ToluaextFastCall& call = calls[i];
        lua_settop(L, maker);
        luaL_getmetatable(L, call.type);
        if (!lua_istable(L, -1))
            continue;
        int classTable = lua_gettop(L);
        lua_pushstring(L, call.name);
        lua_rawget(L, classTable);
        if (lua_tocfunction(L, -1) != call.binding)
            continue; // replaced since, or wrapped already
        int binding = lua_gettop(L);
        lua_pushvalue(L, maker);
        lua_pushlightuserdata(L, const_cast<void*>(engine::LuaObjectRegistry::pendingFlag()));
        lua_pushlightuserdata(L, call.shim);
        lua_pushstring(L, call.params);
        lua_pushlstring(L, &call.result, 1);
        lua_pushvalue(L, binding);
        pushAccepted(L, call.selfType);
        if (lua_pcall(L, 7, 1, 0) != 0)
            continue; // the binding stays
        lua_pushstring(L, call.name);
        lua_insert(L, -2);
        lua_rawset(L, classTable);
    }
    lua_settop(L, top);
}

void toluaext_install_fast_index(lua_State* L)
{
    ensureRegistryTable(L, &kPeersKey, "kv");
    ensureRegistryTable(L, &kFilledKey, nullptr);
    clearCaches(L);
    // tolua++ keeps registry[name] = metatable and registry[metatable] = name for every
    // class it knows; the second half tells its metatables from other registry tables.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) { // key value
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                installIndex(L);
                installNewIndex(L);
            }
        }
        lua_pop(L, 1);
    }
    // The root of every class chain: writes to a root class's table reach its __newindex.
    lua_pushstring(L, "tolua_commonclass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        installNewIndex(L);
    lua_pop(L, 1);
    // The other ways a script gives an object a peer.
    wrapPeerSetter(L, "tolua", "setpeer");
    wrapPeerSetter(L, "debug", "setfenv");
}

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

int toluaext_checkusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (!tolua_isusertype(L, lo, type, def, err))
        return 0;
    if (lua_type(L, lo) == LUA_TUSERDATA && lua_getmetatable(L, lo)) {
        ToluaextCheckCache::slotFor(lua_topointer(L, -1), type)
            = { lua_topointer(L, -1), type, engine::LuaObjectRegistry::generation() };
        lua_pop(L, 1);
    }
    return 1;
}

int toluaext_checkusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (!tolua_isusertable(L, lo, type, def, err))
        return 0;
    if (lua_type(L, lo) == LUA_TTABLE) {
        const void* table = lua_topointer(L, lo);
        ToluaextCheckCache::slotFor(table, type) = { table, type, engine::LuaObjectRegistry::generation() };
    }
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

void toluaext_refuse(lua_State* L, const char* function, const char* why)
{
    luaL_error(L, "refused in function '%s': %s", function, why);
    abort(); // luaL_error does not return
}

void toluaext_forget(lua_State* L, int index)
{
    engine::LuaObjectRegistry::forget(L, index);
}

std::string toluaext_tocppstring(lua_State* L, int lo, const char* def)
{
    std::size_t length = 0;
    const char* text = lua_gettop(L) < abs(lo) ? nullptr : lua_tolstring(L, lo, &length);
    if (!text)
        return def ? def : "";
    return std::string(text, length);
}

bool toluaext_isscriptref(lua_State* L, int index)
{
    tolua_Error error;
    return toluaext_isusertype(L, index, "Ref", 0, &error) != 0;
}
