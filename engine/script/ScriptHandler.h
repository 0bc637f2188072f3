#pragma once

#include "engine/base/Ref.h"
#include "engine/script/lua/LuaStack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct lua_State;

namespace engine {

// A handler argument that is an object: pushed as typed userdata of typeName, as
// LuaStack::pushObject pushes it. ref is set for engine objects (so the userdata is
// invalidated when the object dies), value is the object's address as typeName names it.
struct ScriptObject {
    ScriptObject(Ref* object, const char* type)
        : ref(object)
        , value(object)
        , typeName(type)
    {
    }
    ScriptObject(void* plain, const char* type)
        : ref(nullptr)
        , value(plain)
        , typeName(type)
    {
    }
    ScriptObject(Ref* object, void* address, const char* type)
        : ref(object)
        , value(address)
        , typeName(type)
    {
    }

    Ref* ref;
    void* value;
    const char* typeName;
};

// The argument for object as its static type names it (what a binding would push).
template <class T> ScriptObject scriptObject(T* object, const char* typeName)
{
    using Plain = std::remove_cv_t<T>;
    auto* plain = const_cast<Plain*>(object);
    if constexpr (std::is_base_of_v<Ref, Plain>)
        return ScriptObject(static_cast<Ref*>(plain), static_cast<void*>(plain), typeName);
    else
        return ScriptObject(static_cast<void*>(plain), typeName);
}

// Keeps an object alive for a scope (null allowed): for callers that a handler they call
// may remove and release.
class RetainGuard {
public:
    explicit RetainGuard(Ref* object)
        : m_object(object)
    {
        if (m_object)
            m_object->retain();
    }
    ~RetainGuard()
    {
        if (m_object)
            m_object->release();
    }
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    Ref* m_object;
};

// Owns one script handler id (0 = none) of the Lua state that was current when it was
// adopted. The id is released when it is replaced, reset or destroyed; on a thread other
// than the main one the release is queued and done on the main thread. When that state
// closes (a script restart), the handler becomes silently empty: it calls nothing and
// releases nothing into the next state.
// set(non-zero), id(), bool and the calls: main thread only. reset() and the destructor:
// any thread.
class ScriptHandler {
public:
    ScriptHandler() = default;
    explicit ScriptHandler(int id) { set(id); }
    ~ScriptHandler() { release(); }
    ScriptHandler(ScriptHandler&& other) noexcept;
    ScriptHandler& operator=(ScriptHandler&& other) noexcept;
    ScriptHandler(const ScriptHandler&) = delete;
    ScriptHandler& operator=(const ScriptHandler&) = delete;

    // Releases the id held and adopts id (0 leaves the handler empty).
    void set(int id);
    void reset() { release(); }

    // The id, or 0 when empty or when its state has gone.
    int id() const;
    explicit operator bool() const { return id() != 0; }

    // Calls the handler with args (numbers, booleans, strings, ScriptObject, nullptr as
    // nil) and returns its first result as an int: a number truncated, true as 1, else 0.
    // 0 when empty or stale or when there is no Lua engine. The stack is left as found.
    // Once the script runs, the calls read nothing of this object again, so a handler
    // whose owner is deleted outright by the script (delete() on a new() object) is
    // survived; keep Ref owners alive with RetainGuard all the same.
    template <class... A> int call(const A&... args) const
    {
        LuaStack* stack = liveStack();
        if (!stack)
            return 0;
        const int top = stackTop(stack);
        (push(*stack, args), ...);
        return finishCall(stack, top, static_cast<int>(sizeof...(A)));
    }

    // As call(); true for true or a non-zero number.
    template <class... A> bool callBool(const A&... args) const { return call(args...) != 0; }

    // Calls the handler and returns its first result when that is a live engine object of
    // script type typeName (or a class derived from it); else null, with a log line.
    template <class T, class... A> T* callForObject(const char* typeName, const A&... args) const
    {
        LuaStack* stack = liveStack();
        if (!stack)
            return nullptr;
        const int top = stackTop(stack);
        (push(*stack, args), ...);
        return static_cast<T*>(finishCallForObject(stack, top, static_cast<int>(sizeof...(A)), typeName));
    }

private:
    void release();
    // The current Lua engine's stack when it still holds the state this id belongs to.
    LuaStack* liveStack() const;
    static int stackTop(LuaStack* stack);
    int finishCall(LuaStack* stack, int top, int numArgs) const;
    void* finishCallForObject(LuaStack* stack, int top, int numArgs, const char* typeName) const;

    template <class V> static void push(LuaStack& stack, const V& value)
    {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, bool>)
            stack.pushBoolean(value);
        else if constexpr (std::is_same_v<D, int>)
            stack.pushInt(value);
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
            stack.pushNumber(static_cast<double>(value));
        else if constexpr (std::is_same_v<D, float>)
            stack.pushFloat(value);
        else if constexpr (std::is_floating_point_v<D>)
            stack.pushNumber(static_cast<double>(value));
        else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
            stack.pushString(static_cast<const char*>(value));
        else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
            stack.pushString(std::string_view(value));
        else if constexpr (std::is_same_v<D, ScriptObject>)
            pushObject(stack, value);
        else if constexpr (std::is_same_v<D, std::nullptr_t>)
            stack.pushNil();
        else
            static_assert(
                sizeof(D) == 0, "unsupported handler argument: wrap objects in engine::scriptObject");
    }
    static void pushObject(LuaStack& stack, const ScriptObject& object);

    int m_id = 0;
    lua_State* m_state = nullptr;
    std::uint64_t m_serial = 0;
};

} // namespace engine
