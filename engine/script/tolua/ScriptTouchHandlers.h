#pragma once

#include "engine/base/Ref.h"

#include <map>

namespace engine {

class Layer;
class ScriptEngine;
class ScriptTouchHandler;

// The script touch handlers of layers, one per layer, kept outside the layers so that
// any layer can have one. A handler object registers with the director's touch
// dispatcher; it goes (and its script function is released) when the layer is destroyed
// or the handler is unregistered. Main thread only.
class ScriptTouchHandlers : public RefWatcher {
public:
    static ScriptTouchHandlers& instance();

    void registerHandler(Layer* layer, int handler, int priority, bool swallows);
    void unregisterHandler(Layer* layer);
    bool hasHandler(const Layer* layer) const;
    // Removes the handlers registered while owner was the current script engine.
    void dropHandlersOf(const ScriptEngine* owner);

    void refDestroyed(Ref* object) override;

private:
    ScriptTouchHandlers() = default;
    void remove(std::map<const Ref*, ScriptTouchHandler*>::iterator found);
    std::map<const Ref*, ScriptTouchHandler*> m_handlers;
};

} // namespace engine
