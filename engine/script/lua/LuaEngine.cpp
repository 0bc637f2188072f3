#include "engine/script/lua/LuaEngine.h"

#include "engine/script/tolua/EngineBindings.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/tolua/ScriptGlue.h"

namespace engine {

namespace {
LuaEngine* s_defaultEngine = nullptr;
}

LuaEngine* LuaEngine::defaultEngine()
{
    if (!s_defaultEngine)
        s_defaultEngine = new LuaEngine();
    return s_defaultEngine;
}

LuaEngine* LuaEngine::current()
{
    ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine();
    return engine && engine->getScriptType() == ScriptType::Lua ? static_cast<LuaEngine*>(engine) : nullptr;
}

LuaEngine::LuaEngine()
{
    installScriptCallHooks();
    if (lua_State* L = m_stack.getLuaState())
        registerEngineBindings(L);
}

LuaEngine::~LuaEngine()
{
    if (s_defaultEngine == this)
        s_defaultEngine = nullptr;
    dropScriptRegistrations(this);
}

void LuaEngine::removeScriptHandler(int handler)
{
    m_stack.removeScriptHandler(handler);
}

int LuaEngine::executeString(const char* code)
{
    int result = m_stack.executeString(code);
    m_stack.clean();
    return result;
}

int LuaEngine::executeScriptFile(const char* path)
{
    int result = m_stack.executeScriptFile(path);
    m_stack.clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name)
{
    int result = m_stack.executeGlobalFunction(name);
    m_stack.clean();
    return result;
}

int LuaEngine::executeFunctionByHandler(int handler, int numArgs)
{
    // The stack's call leaves the stack as it found it; emptying it here as well would
    // wipe the frame of a binding that fires a handler from inside Lua.
    return m_stack.executeFunctionByHandler(handler, numArgs);
}

} // namespace engine
