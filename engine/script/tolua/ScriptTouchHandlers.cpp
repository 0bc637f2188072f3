#include "engine/script/tolua/ScriptTouchHandlers.h"

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/tolua/ScriptGlue.h"
#include "engine/touch/TargetedTouchDelegate.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include <iterator>

namespace engine {

// The dispatcher's delegate for one layer's script handler. A Ref, so that the
// dispatcher drops it by itself should it ever be destroyed while registered.
class ScriptTouchHandler : public Ref, public TargetedTouchDelegate {
public:
    ScriptTouchHandler(Layer* layer, int handler, ScriptEngine* owner)
        : m_layer(layer)
        , m_handler(handler)
        , m_owner(owner)
    {
    }
    ~ScriptTouchHandler() override { releaseScriptHandler(m_handler); }

    ScriptEngine* owner() const { return m_owner; }
    // The owner's state is gone: nothing to release.
    void forgetHandler() { m_handler = 0; }

    bool touchBegan(Touch* touch, Event*) override
    {
        if (!m_layer->isRunning() || !m_layer->isVisible())
            return false;
        return call("began", touch) == 1;
    }
    void touchMoved(Touch* touch, Event*) override { call("moved", touch); }
    void touchEnded(Touch* touch, Event*) override { call("ended", touch); }
    void touchCancelled(Touch* touch, Event*) override { call("cancelled", touch); }

private:
    int call(const char* phase, Touch* touch)
    {
        LuaEngine* engine = LuaEngine::current();
        if (!engine)
            return 0;
        // The handler may unregister itself or destroy the layer.
        retain();
        Point location = touch->getLocation();
        LuaStack* stack = engine->getLuaStack();
        stack->pushString(phase);
        stack->pushFloat(location.x);
        stack->pushFloat(location.y);
        int result = engine->executeFunctionByHandler(m_handler, 3);
        release();
        return result;
    }

    Layer* m_layer; // not retained: the handler goes when the layer does
    int m_handler;
    ScriptEngine* m_owner;
};

ScriptTouchHandlers& ScriptTouchHandlers::instance()
{
    // Never destroyed: layers destroyed during static destruction still find it.
    static auto* s_instance = new ScriptTouchHandlers();
    return *s_instance;
}

void ScriptTouchHandlers::registerHandler(Layer* layer, int handler, int priority, bool swallows)
{
    if (!layer)
        return;
    unregisterHandler(layer);
    if (handler == 0)
        return;
    auto* touchHandler
        = new ScriptTouchHandler(layer, handler, ScriptEngineManager::instance().getScriptEngine());
    m_handlers[layer] = touchHandler;
    RefWatcher::watch(layer);
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(touchHandler, priority, swallows);
}

void ScriptTouchHandlers::unregisterHandler(Layer* layer)
{
    auto found = m_handlers.find(layer);
    if (found != m_handlers.end())
        remove(found, true);
}

void ScriptTouchHandlers::remove(
    std::map<const Ref*, ScriptTouchHandler*>::iterator found, bool releaseHandler)
{
    ScriptTouchHandler* touchHandler = found->second;
    m_handlers.erase(found);
    if (!releaseHandler)
        touchHandler->forgetHandler();
    if (TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher())
        dispatcher->removeDelegate(touchHandler);
    touchHandler->release();
}

void ScriptTouchHandlers::dropHandlersOf(const ScriptEngine* owner)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        auto next = std::next(it);
        if (it->second->owner() == owner)
            remove(it, false);
        it = next;
    }
}

bool ScriptTouchHandlers::hasHandler(const Layer* layer) const
{
    return m_handlers.count(layer) != 0;
}

void ScriptTouchHandlers::refDestroyed(Ref* object)
{
    // Handlers are keyed by the layer's Ref part, which is all that is left of it here.
    auto found = m_handlers.find(object);
    if (found != m_handlers.end())
        remove(found, true);
}

} // namespace engine
