/*
 * Each call pushes its arguments, runs the handler with their count and clears the Lua stack, so
 * nothing is left for the next caller.
 */
#include "ext/download/ScriptHandlers.h"

#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineManager.h"

namespace download {

namespace {
struct Pusher {
    engine::LuaStack* stack;
    void operator()(const char* text) const { stack->pushString(text); }
    void operator()(int value) const { stack->pushInt(value); }
};
} // namespace

void callScriptHandler(int handler, std::initializer_list<ScriptArgument> arguments)
{
    engine::LuaEngine* lua = engine::LuaEngine::current();
    // Handler 0 counts as none, and returning here leaves the stack untouched.
    if (!lua || handler == 0)
        return;
    engine::LuaStack* stack = lua->getLuaStack();
    for (const auto& argument : arguments)
        std::visit(Pusher { stack }, argument);
    // The count must match the pushes above: {"done", 3} pushes two values and passes 2.
    stack->executeFunctionByHandler(handler, static_cast<int>(arguments.size()));
    stack->clean();
}

void removeScriptHandler(int handler)
{
    if (engine::ScriptEngine* scripts = engine::ScriptEngineManager::instance().getScriptEngine())
        scripts->removeScriptHandler(handler);
}

} // namespace download
