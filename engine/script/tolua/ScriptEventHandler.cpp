#include "engine/script/tolua/ScriptEventHandler.h"

namespace engine {

ScriptEventHandler* ScriptEventHandler::create(int handler)
{
    auto* object = new ScriptEventHandler(handler);
    object->autorelease();
    return object;
}

ScriptEventHandler::~ScriptEventHandler() = default;

int ScriptEventHandler::notify(const std::string& event, int value)
{
    // The function may let go of the last reference to this object.
    RetainGuard alive(this);
    return m_handler.call(event, value);
}

} // namespace engine
