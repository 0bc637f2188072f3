#include "engine/script/lua/LuaObjectRegistry.h"

#include "engine/base/Ref.h"
#include "engine/script/lua/FastCallGuard.h"
#include "engine/script/lua/LuaHandlerRegistry.h"

#include <tolua++.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Registry keys: the addresses of these are unique light userdata.
char kObjectsKey; // object key -> userdata (weak values)
char kExtrasKey; // userdata -> object key (weak keys), for objects with a second userdata
char kSentinelKey; // finalised by lua_close, which tells us the state is gone

struct OpenState {
    lua_State* state;
    std::uint64_t serial;
};

// States opened here and not yet closed. Main thread only. Never destroyed: objects
// destroyed during static destruction still run the destroy hook.
std::vector<OpenState>& openStates()
{
    static auto* s_states = new std::vector<OpenState>();
    return *s_states;
}

// The thread that opens Lua states: the engine's main thread.
std::thread::id s_mainThread;

// Work queued by other threads for the main thread.
struct Pending {
    std::mutex mutex;
    std::vector<int> objectKeys;
    std::vector<int> handlers;
};

Pending& pending()
{
    static auto* s_work = new Pending(); // never destroyed: workers may queue at exit
    return *s_work;
}

bool onMainThread()
{
    return std::this_thread::get_id() == s_mainThread;
}

std::unordered_map<std::type_index, std::string>& scriptNames()
{
    static std::unordered_map<std::type_index, std::string> s_names;
    return s_names;
}

// Object keys are process-wide, so a key recorded for a closed state can never name an
// object of a later state.
int nextObjectKey()
{
    static int s_lastKey = 0;
    s_lastKey = s_lastKey == INT_MAX ? 1 : s_lastKey + 1;
    return s_lastKey;
}

void pushRegistryTable(lua_State* L, char* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void newWeakTable(lua_State* L, const char* mode)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// Nulls the userdata at index and removes tolua++'s entries for its address: the ubox
// entry (or a new object at this address would get the stale userdata back) and the
// collector entry (or collecting any userdata at this address would delete again).
void clearUserdata(lua_State* L, int index)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    void** slot = static_cast<void**>(lua_touserdata(L, index));
    if (!slot || !*slot)
        return;
    void* value = *slot;

    if (lua_getmetatable(L, index)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, value);
            lua_rawget(L, -2);
            bool same = lua_rawequal(L, -1, index);
            lua_pop(L, 1);
            if (same) {
                lua_pushlightuserdata(L, value);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
        lua_pop(L, 2);
    }

    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, value);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    *slot = nullptr;
}

void invalidateIn(lua_State* L, int key)
{
    int top = lua_gettop(L);
    pushRegistryTable(L, &kObjectsKey);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, key);
        if (lua_isuserdata(L, -1))
            clearUserdata(L, lua_gettop(L));
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_rawseti(L, -2, key);
    }
    lua_settop(L, top);

    pushRegistryTable(L, &kExtrasKey);
    if (lua_istable(L, -1)) {
        int extras = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, extras)) {
            // Clearing the current field during traversal is allowed.
            if (lua_tointeger(L, -1) == key) {
                clearUserdata(L, lua_gettop(L) - 1);
                lua_pushvalue(L, -2);
                lua_pushnil(L);
                lua_rawset(L, extras);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

} // namespace

std::uint64_t LuaObjectRegistry::open(lua_State* L)
{
    for (const OpenState& open : openStates())
        if (open.state == L)
            return open.serial;
    lua_pushlightuserdata(L, &kObjectsKey);
    newWeakTable(L, "v");
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kExtrasKey);
    newWeakTable(L, "k");
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kSentinelKey);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, onStateClosed);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    ++s_generation;
    s_mainThread = std::this_thread::get_id();
    static std::uint64_t s_lastSerial = 0;
    openStates().push_back({ L, ++s_lastSerial });
    setRefDestroyHook(&LuaObjectRegistry::invalidate);
    return s_lastSerial;
}

int LuaObjectRegistry::onStateClosed(lua_State* L)
{
    ++s_generation;
    auto& states = openStates();
    states.erase(
        std::remove_if(states.begin(), states.end(), [L](const OpenState& open) { return open.state == L; }),
        states.end());
    return 0;
}

bool LuaObjectRegistry::isOpen(lua_State* L, std::uint64_t serial)
{
    for (const OpenState& open : openStates())
        if (open.state == L && open.serial == serial)
            return true;
    return false;
}

void LuaObjectRegistry::nameType(const std::type_info& type, const char* scriptName)
{
    scriptNames()[std::type_index(type)] = scriptName;
}

std::atomic<bool> LuaObjectRegistry::s_pending { false };

void LuaObjectRegistry::push(lua_State* L, Ref* object, void* value, const char* type)
{
    FastCallGuard::checkOutside("an object push");
    processPending();
    int top = lua_gettop(L);
    if (object) {
        auto& names = scriptNames();
        auto found = names.find(std::type_index(typeid(*object)));
        if (found != names.end() && std::strcmp(found->second.c_str(), type) != 0) {
            // The object's own class: its address as that class is the most derived one.
            tolua_pushusertype(L, dynamic_cast<void*>(object), found->second.c_str());
            if (lua_gettop(L) > top) {
                track(L, object);
                return;
            }
        }
    }
    tolua_pushusertype(L, value, type);
    // tolua++ pushes nothing for a type it does not know.
    if (lua_gettop(L) == top) {
        lua_pushnil(L);
        return;
    }
    if (object && lua_isuserdata(L, -1))
        track(L, object);
}

void LuaObjectRegistry::pushAs(lua_State* L, Ref* object, void* value, const char* type)
{
    FastCallGuard::checkOutside("an object push");
    processPending();
    int top = lua_gettop(L);
    tolua_pushusertype(L, value, type);
    if (lua_gettop(L) == top) {
        lua_pushnil(L);
        return;
    }
    if (object && lua_isuserdata(L, -1))
        track(L, object);
}

void LuaObjectRegistry::track(lua_State* L, Ref* object)
{
    pushRegistryTable(L, &kObjectsKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (object->m_luaId == 0)
        object->m_luaId = nextObjectKey();
    int key = object->m_luaId;
    lua_rawgeti(L, -1, key); // ud objects known
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, key);
        lua_pop(L, 1);
        return;
    }
    bool same = lua_rawequal(L, -1, -3);
    lua_pop(L, 2);
    if (same)
        return;
    // A second userdata for the same object (another address under multiple inheritance,
    // or a type outside the object's class tree).
    pushRegistryTable(L, &kExtrasKey);
    lua_pushvalue(L, -2);
    lua_pushinteger(L, key);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void LuaObjectRegistry::invalidate(Ref* object)
{
    if (!object || object->m_luaId == 0)
        return;
    int key = object->m_luaId;
    object->m_luaId = 0;
    if (!onMainThread()) {
        std::lock_guard<std::mutex> lock(pending().mutex);
        pending().objectKeys.push_back(key);
        s_pending.store(true, std::memory_order_release);
        return;
    }
    FastCallGuard::checkOutside("the destruction of an object known to scripts");
    // Iterate over a copy: the table work below may run finalisers.
    std::vector<OpenState> states = openStates();
    for (const OpenState& open : states)
        invalidateIn(open.state, key);
}

void LuaObjectRegistry::forget(lua_State* L, int index)
{
    FastCallGuard::checkOutside("an object's invalidation");
    if (lua_isuserdata(L, index))
        clearUserdata(L, index);
}

void LuaObjectRegistry::removeHandlerAnyThread(int handler)
{
    if (handler == 0)
        return;
    if (!onMainThread()) {
        std::lock_guard<std::mutex> lock(pending().mutex);
        pending().handlers.push_back(handler);
        s_pending.store(true, std::memory_order_release);
        return;
    }
    FastCallGuard::checkOutside("a handler removal");
    // Handler ids are unique across states: only the state holding it has it.
    std::vector<OpenState> states = openStates();
    for (const OpenState& open : states)
        LuaHandlerRegistry::remove(open.state, handler);
}

bool LuaObjectRegistry::onOpeningThread()
{
    return onMainThread();
}

void LuaObjectRegistry::processPendingNow()
{
    if (!onMainThread())
        return;
    FastCallGuard::checkOutside("the invalidation of objects that died on other threads");
    std::vector<int> keys;
    std::vector<int> handlers;
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        keys.swap(pending().objectKeys);
        handlers.swap(pending().handlers);
        s_pending.store(false, std::memory_order_release);
    }
    std::vector<OpenState> states = openStates();
    for (const OpenState& open : states) {
        for (int key : keys)
            invalidateIn(open.state, key);
        for (int handler : handlers)
            LuaHandlerRegistry::remove(open.state, handler);
    }
}

} // namespace engine
