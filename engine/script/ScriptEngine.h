#pragma once

#include "engine/base/ScriptType.h"

namespace engine {

// What native code asks of the current script engine. The Lua engine is the only one;
// the interface keeps handler-keeping classes free of Lua headers.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    virtual ScriptType getScriptType() const = 0;

    // Drops a script handler id (0 and unknown ids are ignored).
    virtual void removeScriptHandler(int handler) = 0;

    // Each returns 0 on success (or the handler's int result), a non-zero code on
    // failure; failures are logged, never thrown.
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* path) = 0;
    virtual int executeGlobalFunction(const char* name) = 0;
};

} // namespace engine
