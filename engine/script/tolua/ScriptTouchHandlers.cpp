#include "engine/script/tolua/ScriptTouchHandlers.h"

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/ScriptHandler.h"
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

    ScriptEngine* owner() const { return m_owner; }

    bool touchBegan(Touch* touch, Event*) override
    {
        if (!m_layer->isRunning() || !m_layer->isVisible())
            return false;
        return call("began", touch) == 1;
    }
    // As for nodes that handle touches themselves: a layer that left the scene (from its
    // own handler, say) keeps its claim but hears nothing more.
    void touchMoved(Touch* touch, Event*) override
    {
        if (m_layer->isRunning())
            call("moved", touch);
    }
    void touchEnded(Touch* touch, Event*) override
    {
        if (m_layer->isRunning())
            call("ended", touch);
    }
    void touchCancelled(Touch* touch, Event*) override
    {
        if (m_layer->isRunning())
            call("cancelled", touch);
    }

private:
    int call(const char* phase, Touch* touch)
    {
        // The handler may unregister itself or destroy the layer.
        RetainGuard alive(this);
        const Point location = touch->getLocation();
        return m_handler.call(phase, location.x, location.y);
    }

    Layer* m_layer; // not retained: the handler goes when the layer does
    ScriptHandler m_handler;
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
        remove(found);
}

void ScriptTouchHandlers::remove(std::map<const Ref*, ScriptTouchHandler*>::iterator found)
{
    ScriptTouchHandler* touchHandler = found->second;
    m_handlers.erase(found);
    if (TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher())
        dispatcher->removeDelegate(touchHandler);
    touchHandler->release();
}

void ScriptTouchHandlers::dropHandlersOf(const ScriptEngine* owner)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        auto next = std::next(it);
        if (it->second->owner() == owner)
            remove(it);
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
        remove(found);
}

} // namespace engine
