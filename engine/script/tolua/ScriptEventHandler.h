#pragma once

#include "engine/base/Ref.h"
#include "engine/script/ScriptHandler.h"

#include <string>

namespace engine {

// A script function wrapped as an engine object, for native code that keeps "something
// to tell" beside other objects (retains it, passes it on). Scripts make one with
// ScriptEventHandler:create(function(event, value) ... end); native code calls notify().
// The function is released with the object. Main thread only.
class ScriptEventHandler : public Ref {
public:
    static ScriptEventHandler* create(int handler);
    ~ScriptEventHandler() override;

    int getHandler() const { return m_handler.id(); }
    const ScriptHandler& handler() const { return m_handler; }
    // Calls the function with (event, value) through the current Lua engine; returns its
    // result as the stack's handler call does (0 without an engine or a function).
    int notify(const std::string& event, int value = 0);

private:
    explicit ScriptEventHandler(int handler)
        : m_handler(handler)
    {
    }
    ScriptHandler m_handler;
};

} // namespace engine
