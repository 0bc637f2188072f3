#pragma once

#include "engine/script/lua/LuaStack.h"
#include "engine/script/ScriptEngine.h"

namespace engine {

// The Lua script engine: one LuaStack whose state has the standard libraries and the
// engine's own script classes. Install it with ScriptEngineManager::setScriptEngine,
// which then owns it. Main thread only.
class LuaEngine : public ScriptEngine {
public:
    // The existing default engine, or a new one (with a new Lua state) when none exists.
    static LuaEngine* defaultEngine();
    // The current script engine when it is a Lua engine, else null.
    static LuaEngine* current();

    LuaEngine();
    // Closes the Lua state unless it was already closed by whoever held it.
    ~LuaEngine() override;

    LuaStack* getLuaStack() { return &m_stack; }

    ScriptType getScriptType() const override { return ScriptType::Lua; }
    void removeScriptHandler(int handler) override;
    int executeString(const char* code) override;
    int executeScriptFile(const char* path) override;
    int executeGlobalFunction(const char* name) override;
    // LuaStack::executeFunctionByHandler: the arguments are consumed and the stack is
    // left as it was below them on every path.
    int executeFunctionByHandler(int handler, int numArgs);

private:
    LuaStack m_stack;
};

} // namespace engine
