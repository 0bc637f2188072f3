#pragma once

// Glue that every generated binding includes (the generator adds the include). It gives
// package files the LUA_FUNCTION argument type and routes object pushes through the
// object registry, so that engine objects can be invalidated when they die.

#include "engine/base/Ref.h"
#include "engine/script/lua/FastCallGuard.h"
#include "engine/script/lua/LuaObjectRegistry.h"

#include <tolua++.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

// The generated conversions read what the argument checks kept (toluaext.lua): the
// checks are not optional.
#ifdef TOLUA_RELEASE
#error "the bindings need tolua++'s argument checks"
#endif

// A script handler argument in a package file: `void registerHandler(LUA_FUNCTION f)`.
// The native method receives the handler id (an int, 0 meaning none).
typedef int LUA_FUNCTION;

// The argument check for LUA_FUNCTION. tolua++ tests for nil before calling it (and
// reports "value"); any other non-function is reported as "[not function]".
int toluaext_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// The generator dereferences what a conversion function returns, as if it were a
// pointer to the value; this holder lends it the id for the duration of that expression.
struct ToluaextHandlerId {
    int id;
    operator int*() { return &id; }
};

// Stores the function at lo in the handler registry and returns its new id; def (0)
// when the argument is absent and optional.
ToluaextHandlerId toluaext_ref_function(lua_State* L, int lo, int def);

// Drops a handler id (0 and unknown ids are ignored). For hand-written glue.
void toluaext_remove_function_by_refid(lua_State* L, int refid);

// Pushes the function held under refid, or nil when there is none; returns whether it
// was found. For hand-written glue that calls a handler directly.
int toluaext_get_function_by_refid(lua_State* L, int refid);

// std::string arguments and results through their length, so that bytes after a NUL
// are kept both ways. An absent argument gives def ("" when null), as tolua++ does.
std::string toluaext_tocppstring(lua_State* L, int lo, const char* def);
inline void toluaext_pushcppstring(lua_State* L, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
}

// tolua_isusertype and tolua_isusertable with a cache of positive answers, keyed by the
// value's metatable (or the class table) and the expected type. tolua++ answers by
// string lookups in the registry on every call, which makes the check the dearest part
// of a bound call; a class never loses a base, so a yes stays a yes while the state
// lives. Misses and every "no" go to tolua++, which also fills in the error. The hit is
// inline: it is on the path of every bound call.
struct ToluaextCheckCache {
    struct Entry {
        const void* subject; // metatable of a userdata, or a class table
        const char* type; // the generated code's literal
        std::uint64_t generation;
    };
    // Direct-mapped: a collision only costs a call to tolua++.
    static constexpr std::size_t kSize = 512;
    static inline Entry s_entries[kSize] {};

    static Entry& slotFor(const void* subject, const char* type)
    {
        auto a = reinterpret_cast<std::uintptr_t>(subject);
        auto b = reinterpret_cast<std::uintptr_t>(type);
        std::uintptr_t h = (a >> 4) ^ (a >> 13) ^ (b >> 3) ^ (b >> 11);
        return s_entries[h % kSize];
    }
    static bool holds(const void* subject, const char* type)
    {
        const Entry& entry = slotFor(subject, type);
        return entry.subject == subject && entry.type == type
            && entry.generation == engine::LuaObjectRegistry::generation();
    }
};

int toluaext_checkusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluaext_checkusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

inline int toluaext_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // Objects that died on a worker thread are invalidated before a script reaches them.
    engine::LuaObjectRegistry::processPending();
    if (lua_type(L, lo) == LUA_TUSERDATA && lua_getmetatable(L, lo)) {
        const void* metatable = lua_topointer(L, -1);
        lua_pop(L, 1);
        if (ToluaextCheckCache::holds(metatable, type))
            return 1;
    }
    return toluaext_checkusertype(L, lo, type, def, err);
}

// The check of a method's self (argument 1), as toluaext_isusertype, that also keeps
// the userdata block for toluaext_toself; *self stays null unless the cache answered.
// Only a userdata (full, or light as tolua++ allows) has a block; a table standing for
// an object goes to tolua++ both ways.
inline int toluaext_isself(lua_State* L, const char* type, tolua_Error* err, void** self)
{
    engine::LuaObjectRegistry::processPending();
    void* block = lua_touserdata(L, 1);
    if (block && lua_getmetatable(L, 1)) {
        const void* metatable = lua_topointer(L, -1);
        lua_pop(L, 1);
        if (ToluaextCheckCache::holds(metatable, type)) {
            *self = block;
            return 1;
        }
    }
    return toluaext_checkusertype(L, 1, type, 0, err);
}

// The object pointer of self: read from the block now, so that an object invalidated
// since the check reads as null ("invalid 'self'").
inline void* toluaext_toself(lua_State* L, void* block)
{
    return block ? *static_cast<void**>(block) : tolua_tousertype(L, 1, nullptr);
}

inline int toluaext_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TTABLE && ToluaextCheckCache::holds(lua_topointer(L, lo), type))
        return 1;
    return toluaext_checkusertable(L, lo, type, def, err);
}

// tolua++'s argument checks and conversions with their common case inline, each the
// same answer as tolua++'s: a bound call runs several of them. The uncommon cases (an
// absent argument, a table standing for an object, an error to fill in) are tolua++'s.
inline int toluaext_isnoobj(lua_State* L, int lo, tolua_Error* err)
{
    return lua_gettop(L) < std::abs(lo) ? 1 : tolua_isnoobj(L, lo, err);
}

inline int toluaext_isnumber(lua_State* L, int lo, int def, tolua_Error* err)
{
    return lua_isnumber(L, lo) ? 1 : tolua_isnumber(L, lo, def, err);
}

// The check of a required number that also keeps its value for the conversion. A value
// other than 0 is a number (or a string that reads as one); 0 asks lua_isnumber.
inline int toluaext_isnumberv(lua_State* L, int lo, tolua_Error* err, lua_Number* value)
{
    *value = lua_tonumber(L, lo);
    if (*value != 0 || lua_isnumber(L, lo))
        return 1;
    return tolua_isnumber(L, lo, 0, err);
}

inline lua_Number toluaext_tonumber(lua_State* L, int narg, lua_Number def)
{
    // An absent argument reads as 0; only then is the default the answer.
    lua_Number value = lua_tonumber(L, narg);
    return value == 0 && lua_gettop(L) < std::abs(narg) ? def : value;
}

// A script's number as an integer argument. A plain cast is undefined for NaN and for
// numbers out of the type's range; this gives what the phone's processor gives: NaN is 0,
// 32- and 64-bit types saturate, narrower ones take the low bits of the value saturated
// to a signed 32-bit integer (so -1 is 255 for an 8-bit parameter, as before).
template <class T> T toluaext_toint(lua_Number value)
{
    static_assert(std::is_integral_v<T>);
    using Wide = std::conditional_t<(sizeof(T) < 4), std::int32_t, T>;
    if (std::isnan(value))
        return 0;
    // The limits as doubles: a 64-bit top rounds up to a power of two, itself out of range,
    // so >= is right for every width.
    constexpr auto kLow = static_cast<lua_Number>(std::numeric_limits<Wide>::min());
    constexpr auto kHigh = static_cast<lua_Number>(std::numeric_limits<Wide>::max());
    if (value <= kLow)
        return static_cast<T>(std::numeric_limits<Wide>::min());
    if (value >= kHigh)
        return static_cast<T>(std::numeric_limits<Wide>::max());
    return static_cast<T>(static_cast<Wide>(value));
}

inline void* toluaext_tousertype(lua_State* L, int narg, void* def)
{
    // Null for anything but a userdata, an absent argument included.
    void* block = lua_touserdata(L, narg);
    return block ? *static_cast<void**>(block) : tolua_tousertype(L, narg, def);
}

// Script ownership of engine objects. A script owns only the references it took:
// one per retain() and per new(), counted on the object, and the collected userdata's
// one (new_local, Class(...)) until autorelease() hands it to the pool. release() and
// autorelease() give back one of these (a retain first) or are refused with a Lua
// error, delete() is refused outright, and the collector gives back the userdata's
// reference only while it still has it; so no script call can free what the engine (a
// parent, the pool, a download queue) holds. Value types keep tolua++'s plain
// new/delete. Main thread only.

// Raises the Lua error of a refused ownership call. Does not return.
[[noreturn]] void toluaext_refuse(lua_State* L, const char* function, const char* why);

// Clears the userdata at index: its pointer becomes null (a later call raises
// "invalid 'self'") and tolua++ forgets its address, so no collector runs for it.
void toluaext_forget(lua_State* L, int index);

template <class T> constexpr bool kToluaextIsRef = std::is_class_v<T>&& std::is_base_of_v<engine::Ref, T>;

template <class T> inline void toluaext_retain(lua_State* /*L*/, T* self)
{
    if constexpr (kToluaextIsRef<T>) {
        self->retain();
        ++self->m_scriptRetains;
    } else {
        self->retain();
    }
}

template <class T> inline void toluaext_release(lua_State* L, T* self)
{
    if constexpr (kToluaextIsRef<T>) {
        if (self->m_scriptRetains == 0)
            toluaext_refuse(L, "release", "the script holds no reference it took with retain() or new()");
        --self->m_scriptRetains;
        self->release();
    } else {
        self->release();
    }
}

template <class T> inline auto toluaext_autorelease(lua_State* L, T* self)
{
    if constexpr (kToluaextIsRef<T>) {
        // A retain first, pairing it as retain/autorelease does in native code; else the
        // pool takes over the userdata's reference, and the collector then lets go of
        // the userdata alone.
        if (self->m_scriptRetains > 0) {
            --self->m_scriptRetains;
        } else if (self->m_scriptCollects) {
            self->m_scriptCollects = false;
        } else {
            toluaext_refuse(L, "autorelease", "the script holds no reference to give to the pool");
        }
        return static_cast<engine::Ref*>(self)->autorelease();
    } else {
        return self->autorelease();
    }
}

// A script's delete(). An object that scripts see as an engine object (its script class
// derives from Ref) is freed by its last release, never deleted under its holders.
// Others are deleted and their userdata cleared, so that neither a later call nor the
// collector touches them again; that includes native engine objects bound as plain
// classes, whose package documents delete() as the script's part (util_json). self is
// at index 1.
bool toluaext_isscriptref(lua_State* L, int index);

template <class T> inline void toluaext_delete(lua_State* L, T* self)
{
    if constexpr (kToluaextIsRef<T>) {
        if (toluaext_isscriptref(L, 1))
            toluaext_refuse(
                L, "delete", "an engine object is freed by release() or autorelease(), not deleted");
    }
    toluaext_forget(L, 1);
    delete self;
}

// new(): the object's first reference is the script's, given back with release() or
// autorelease().
template <class T> inline void toluaext_pushnew(lua_State* L, T* value, const char* type);

// new_local() and Class(...): the first reference is the collected userdata's.
template <class T> inline void toluaext_pushcollected(lua_State* L, T* value, const char* type);

// Makes `object:method()` cost a few table lookups inside the caller's LuaJIT trace.
// Every class metatable's __index (tolua++'s walk up the class chain: at each level a
// raw lookup, then the level's .get table) becomes a Lua closure per class: the object's
// peer table first (read from a registry mirror of peers, kept by the class __newindex,
// tolua.setpeer and debug.setfenv), then the class table where the walk last found the
// key, read again each call. Misses go to a C slow path with tolua++'s order unchanged:
// .get variables called every time, numeric keys and class tables to tolua++ itself;
// it fills the class's cache. A write to any class table (a script adding a method)
// empties every cache; so does opening a package. The generator calls it at the end of
// every package's open function; it may run any number of times.
void toluaext_install_fast_index(lua_State* L);

// Fast bound calls. For a short, audited list of leaf methods (toluaext.lua names them:
// plain numbers and booleans in and out, no way from the method back into Lua), the
// generator also writes a shim, a plain C function of the object pointer and the
// arguments, and describes it here. The installer puts a Lua function in the class table
// in place of the binding: it makes the binding's fast-path checks itself (self a
// userdata whose metatable tolua++ accepted for the type, the exact argument count, each
// argument a number or a boolean, no object death pending, the object alive) and calls
// the shim through LuaJIT's FFI, which a compiled trace calls directly; anything else
// goes to the binding, so results and error texts stay tolua++'s. Taken only when the FFI
// loads and the JIT is on (an interpreted FFI call is dearer than a classic one).
struct ToluaextFastCall {
    const char* type; // the class's type name: its metatable holds the method
    const char* name; // the method's script name
    const char* selfType; // the binding's check of self ("const Node")
    lua_CFunction binding; // what the package registered under name (the last overload)
    void* shim;
    const char* params; // per argument: 'n' a number (a double), 'b' a boolean (a bool)
    // 'n' returns a double, 'b' a bool; 'v' (no result) returns an int, 0 when the shim
    // declined the object (then the binding does the call).
    char result;
};

// Called by each package's open function with the package's fast calls; a call whose
// binding is not the one registered under its name is left alone.
void toluaext_install_fast_calls(lua_State* L, const ToluaextFastCall* calls, int count);

// A shim hands its address to Lua as a light userdata.
template <class F> inline void* toluaext_shim_address(F* function)
{
    return reinterpret_cast<void*>(function);
}

// The collector of a garbage-collected object. An engine object gives up the userdata's
// reference if autorelease() did not hand it on: it is deleted unless native code
// retained it meanwhile — a node added to the scene, a request queued for download —
// which then keeps it alive. Other objects (value types) are deleted.
template <class T> inline void toluaext_collect(T* self)
{
    if constexpr (kToluaextIsRef<T>) {
        if (self && self->m_scriptCollects) {
            self->m_scriptCollects = false;
            self->release();
        }
    } else {
        delete self;
    }
}

// One entry of a package's type-name list (tolua_<Module>_name_types, which the
// generator adds to every package): names T's script class when T is an engine object.
// The generator lists every class of the package; value types fall out here.
template <class T> inline void toluaext_name_type(const char* scriptName)
{
    if constexpr (std::is_class_v<T> && std::is_base_of_v<engine::Ref, T>)
        engine::LuaObjectRegistry::nameType<T>(scriptName);
}

// The generated code's object push. Engine objects are tracked; anything else goes
// straight to tolua++.
template <class T> inline void toluaext_pushusertype(lua_State* L, T* value, const char* type)
{
    using Plain = std::remove_cv_t<T>;
    Plain* object = const_cast<Plain*>(value);
    if constexpr (std::is_class_v<Plain> && std::is_base_of_v<engine::Ref, Plain>) {
        engine::LuaObjectRegistry::push(L, object, static_cast<void*>(object), type);
    } else if constexpr (std::is_polymorphic_v<Plain>) {
        // An interface of an engine object (a node's blend interface): its userdata must
        // die with the object too, and keeps the interface's own type and address.
        engine::LuaObjectRegistry::pushAs(
            L, dynamic_cast<engine::Ref*>(object), static_cast<void*>(object), type);
    } else {
        tolua_pushusertype(L, const_cast<void*>(static_cast<const void*>(object)), type);
    }
}

template <class T> inline void toluaext_pushnew(lua_State* L, T* value, const char* type)
{
    toluaext_pushusertype(L, value, type);
    if constexpr (kToluaextIsRef<T>) {
        if (value)
            ++value->m_scriptRetains;
    }
}

template <class T> inline void toluaext_pushcollected(lua_State* L, T* value, const char* type)
{
    toluaext_pushusertype(L, value, type);
    tolua_register_gc(L, lua_gettop(L));
    if constexpr (kToluaextIsRef<T>) {
        if (value)
            value->m_scriptCollects = true;
    }
}
