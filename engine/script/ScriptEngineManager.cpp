#include "engine/script/ScriptEngineManager.h"

#include "engine/base/ScriptType.h"
#include "engine/script/ScriptEngine.h"

namespace engine {

ScriptEngineManager& ScriptEngineManager::instance()
{
    static ScriptEngineManager s_manager;
    return s_manager;
}

ScriptEngineManager::ScriptEngineManager()
{
    setScriptTypeQuery([] {
        ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine();
        return engine ? engine->getScriptType() : ScriptType::None;
    });
}

// The engine is not deleted at process exit: its Lua state may hold objects whose
// destructors need services that are already gone by then.
ScriptEngineManager::~ScriptEngineManager() = default;

void ScriptEngineManager::setScriptEngine(ScriptEngine* engine)
{
    if (engine == m_engine)
        return;
    ScriptEngine* previous = m_engine;
    m_engine = engine;
    delete previous;
}

void ScriptEngineManager::removeScriptEngine()
{
    ScriptEngine* previous = m_engine;
    m_engine = nullptr;
    delete previous;
}

} // namespace engine
