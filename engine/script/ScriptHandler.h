#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

class LuaStack;

// An engine object pushed to a handler with its script type name.
struct ScriptObject {
    Ref* ref = nullptr;
    const char* typeName = "";
};

template <class T> ScriptObject scriptObject(T* object, const char* typeName)
{
    return ScriptObject { static_cast<Ref*>(object), typeName };
}

// Owns one script handler id (0 = none): set() adopts an id and releases the previous
// one, destruction releases it through the current script engine. call() pushes the
// arguments, runs the handler, cleans the stack and returns its first result as an int
// (0 when there is no handler or no script engine). Main thread only.
class ScriptHandler {
public:
    ScriptHandler() = default;
    explicit ScriptHandler(int id)
        : m_id(id)
    {
    }
    ~ScriptHandler() { reset(); }
    ScriptHandler(const ScriptHandler&) = delete;
    ScriptHandler& operator=(const ScriptHandler&) = delete;

    void set(int id)
    {
        reset();
        m_id = id;
    }
    void reset();
    int id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }

    template <class... Args> int call(Args&&... args) const
    {
        LuaStack* stack = m_id != 0 ? currentStack() : nullptr;
        if (!stack)
            return 0;
        (push(stack, std::forward<Args>(args)), ...);
        return execute(stack, static_cast<int>(sizeof...(Args)));
    }
    template <class... Args> bool callBool(Args&&... args) const
    {
        return call(std::forward<Args>(args)...) != 0;
    }

private:
    static LuaStack* currentStack();
    static int executeOn(LuaStack* stack, int handler, int numArgs);
    int execute(LuaStack* stack, int numArgs) const { return executeOn(stack, m_id, numArgs); }

    static void push(LuaStack* stack, const ScriptObject& object);
    static void push(LuaStack* stack, std::nullptr_t);
    static void push(LuaStack* stack, bool value);
    static void push(LuaStack* stack, const char* value);
    static void push(LuaStack* stack, const std::string& value);
    static void push(LuaStack* stack, std::string_view value);
    static void pushNumber(LuaStack* stack, double value, bool integral);
    template <class T>
    static std::enable_if_t<std::is_arithmetic_v<std::decay_t<T>> && !std::is_same_v<std::decay_t<T>, bool>>
    push(LuaStack* stack, T value)
    {
        pushNumber(stack, static_cast<double>(value), std::is_integral_v<std::decay_t<T>>);
    }

    int m_id = 0;
};

// Keeps a Ref alive for a scope: a handler may release the object that calls it.
class RetainGuard {
public:
    explicit RetainGuard(Ref* ref)
        : m_ref(ref)
    {
        if (m_ref)
            m_ref->retain();
    }
    ~RetainGuard()
    {
        if (m_ref)
            m_ref->release();
    }
    RetainGuard(const RetainGuard&) = delete;
    RetainGuard& operator=(const RetainGuard&) = delete;

private:
    Ref* m_ref;
};

} // namespace engine
