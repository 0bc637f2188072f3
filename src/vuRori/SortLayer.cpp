/*
 * Creates autoreleased layers and hooks their position changes. With a handler registered, depth
 * follows the new height and the script is called before the base class moves the layer; otherwise
 * the move goes straight through.
 */
#include "vuRori/SortLayer.h"

#include "vuRori/SortDepth.h"

#include "engine/script/lua/LuaObjectRegistry.h"

using namespace engine;

namespace {

[[maybe_unused]] const bool s_named = [] {
    LuaObjectRegistry::nameType<SortLayer>("SortLayer");
    return true;
}();

} // namespace

SortLayer* SortLayer::create()
{
    auto* layer = new SortLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void SortLayer::setPosition(const Point& position)
{
    // As SortNode: no second event from a handler that moves the layer itself.
    if (m_positionHandler && !m_inPositionEvent) {
        applySortDepth(this, position.y);
        RetainGuard alive(this);
        m_inPositionEvent = true;
        m_positionHandler.call(scriptObject(this, "SortLayer"), position.x, position.y);
        m_inPositionEvent = false;
    }
    // Runs after the event, so the requested position replaces one the handler set.
    Layer::setPosition(position);
}
