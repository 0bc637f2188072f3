#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct lua_State;

namespace engine {

// One Lua state (LuaJIT) and the operations native code uses on it: pushing handler
// arguments, calling handlers and globals, running scripts. Errors inside Lua are caught
// and logged as "[LUA ERROR] %s" (with a traceback); they never reach native code.
// Main thread only.
class LuaStack {
public:
    // A fresh state with the standard libraries, tolua++, the handler and object
    // registries, and a `require` that finds modules through the file search paths.
    LuaStack();
    // Closes the state unless it was closed already (lua_close by anyone, or close()).
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    // The state, or null once it was closed.
    lua_State* getLuaState() const;
    // Tells this stack's state apart from a later one at the same address.
    std::uint64_t serial() const { return m_serial; }
    // Closes the state now; later calls on this stack do nothing.
    void close();

    // Handler arguments. pushObject pushes typed userdata without ownership (nil for
    // null); the same object always gives the same userdata while it lives.
    // Objects that are not engine objects (no Ref base) are pushed as they are.
    template <class T> void pushObject(T* object, const char* typeName)
    {
        using Plain = std::remove_cv_t<T>;
        auto* plain = const_cast<Plain*>(object);
        if constexpr (std::is_base_of_v<Ref, Plain>)
            pushObjectAs(plain, static_cast<void*>(plain), typeName);
        else
            pushPlainObject(static_cast<void*>(plain), typeName);
    }
    void pushInt(int value);
    void pushNumber(double value);
    void pushFloat(float value);
    void pushBoolean(bool value);
    void pushString(const char* value); // nil for null
    void pushString(const char* data, std::size_t length); // may hold zero bytes
    void pushString(std::string_view value);
    void pushNil();

    // Calls the handler under id with the numArgs values on top of the stack. Returns the
    // handler's first result as an int: a number is truncated, true counts as 1, anything
    // else as 0. An unknown id is logged and gives 0. On every path (success, Lua error,
    // unknown id) the arguments are consumed and the stack is left as it was below them,
    // so this is safe inside a binding, whose own arguments lie further down. (When fewer
    // than numArgs values are there, the call is refused and the stack emptied.)
    int executeFunctionByHandler(int handler, int numArgs);
    // The same, but on success the handler's first result replaces the arguments on top
    // of the stack and true is returned; on failure nothing is left and false is returned.
    bool executeFunctionByHandlerKeepingResult(int handler, int numArgs);
    // Calls the function that lies below the numArgs values on top of the stack.
    int executeFunction(int numArgs);
    // Pushes the function under id (or nil); returns whether it was found.
    bool pushFunctionByHandler(int handler);
    void removeScriptHandler(int handler);

    // Each returns 0 on success, 1 on a logged failure.
    int executeString(const char* code);
    // path is resolved through the file search paths.
    int executeScriptFile(const char* path);
    // Calls a global function without arguments and returns its result as
    // executeFunctionByHandler does; a missing function is logged and gives 0.
    int executeGlobalFunction(const char* name);

    // Empties the stack (top = 0).
    void clean();

    // One incremental step of the collector, unless a script stopped it. Stepped once a
    // frame, the heap stays near what scripts hold instead of swinging to many times that
    // between cycles (finalizers of tolua values are slow to catch up with allocation).
    // Errors of finalizers are logged.
    void stepCollector();

private:
    void pushObjectAs(Ref* object, void* value, const char* typeName);
    void pushPlainObject(void* value, const char* typeName);
    int runChunk(int loadStatus);
    // Calls the function below the numArgs values on top; on success leaves its first
    // result where the function was and returns true, else restores the stack below it.
    bool callKeepingResult(int numArgs);
    bool pushHandlerBelowArguments(int handler, int numArgs);

    lua_State* m_state = nullptr;
    std::uint64_t m_serial = 0;
};

} // namespace engine
