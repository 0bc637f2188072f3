#include "engine/script/tolua/ScriptEventHandler.h"

#include "engine/script/lua/LuaEngine.h"
#include "engine/script/tolua/ScriptGlue.h"

namespace engine {

ScriptEventHandler* ScriptEventHandler::create(int handler)
{
    auto* object = new ScriptEventHandler(handler);
    object->autorelease();
    return object;
}

ScriptEventHandler::~ScriptEventHandler()
{
    releaseScriptHandler(m_handler);
}

int ScriptEventHandler::notify(const std::string& event, int value)
{
    LuaEngine* engine = LuaEngine::current();
    if (!engine || m_handler == 0)
        return 0;
    LuaStack* stack = engine->getLuaStack();
    stack->pushString(event);
    stack->pushInt(value);
    return engine->executeFunctionByHandler(m_handler, 2);
}

} // namespace engine
