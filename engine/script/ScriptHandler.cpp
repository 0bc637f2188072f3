#include "engine/script/ScriptHandler.h"

#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineManager.h"

namespace engine {

void ScriptHandler::reset()
{
    if (m_id != 0) {
        if (ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine())
            engine->removeScriptHandler(m_id);
        m_id = 0;
    }
}

LuaStack* ScriptHandler::currentStack()
{
    LuaEngine* lua = LuaEngine::current();
    return lua ? lua->getLuaStack() : nullptr;
}

int ScriptHandler::executeOn(LuaStack* stack, int handler, int numArgs)
{
    const int result = stack->executeFunctionByHandler(handler, numArgs);
    stack->clean();
    return result;
}

void ScriptHandler::push(LuaStack* stack, const ScriptObject& object)
{
    stack->pushObject(object.ref, object.typeName);
}

void ScriptHandler::push(LuaStack* stack, std::nullptr_t)
{
    stack->pushNil();
}

void ScriptHandler::push(LuaStack* stack, bool value)
{
    stack->pushBoolean(value);
}

void ScriptHandler::push(LuaStack* stack, const char* value)
{
    stack->pushString(value);
}

void ScriptHandler::push(LuaStack* stack, const std::string& value)
{
    stack->pushString(std::string_view(value));
}

void ScriptHandler::push(LuaStack* stack, std::string_view value)
{
    stack->pushString(value);
}

void ScriptHandler::pushNumber(LuaStack* stack, double value, bool integral)
{
    if (integral)
        stack->pushInt(static_cast<int>(value));
    else
        stack->pushFloat(static_cast<float>(value));
}

} // namespace engine
