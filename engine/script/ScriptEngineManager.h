#pragma once

namespace engine {

class ScriptEngine;

// Holds the current script engine and owns it. Main thread only.
class ScriptEngineManager {
public:
    static ScriptEngineManager& instance();

    // The current engine, or null.
    ScriptEngine* getScriptEngine() const { return m_engine; }

    // Installs engine as current; the previous one (if another) is deleted.
    void setScriptEngine(ScriptEngine* engine);

    // Deletes the current engine, if any.
    void removeScriptEngine();

private:
    ScriptEngineManager();
    ~ScriptEngineManager();
    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

    ScriptEngine* m_engine = nullptr;
};

} // namespace engine
