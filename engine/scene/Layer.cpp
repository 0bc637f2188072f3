/*
 * Keeps a layer's registration with the touch dispatcher in step with its settings and its time in
 * the scene. Entering registers a touch-enabled layer and leaving removes it; in between, toggling
 * touches adds or removes it, and a changed mode, priority or swallowing flag registers it anew.
 * The touch handlers here are empty defaults for subclasses to override.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"
#include "engine/touch/TouchDispatcher.h"

namespace engine {

Layer* Layer::create()
{
    auto* layer = new Layer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool Layer::init()
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled)
{
    // Returning on an unchanged value keeps a repeated call from registering the layer twice.
    if (m_touchEnabled == enabled)
        return;
    // Stored even when the layer is not running, since onEnter() reads it to decide whether to
    // register.
    m_touchEnabled = enabled;
    if (!m_running)
        return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterFromTouchDispatcher();
}

// Mode, priority and swallowing reach the dispatcher only as arguments of registration, so a
// change takes a removal and a new registration. A layer not yet running just keeps the new value
// for onEnter().
void Layer::reregister()
{
    if (m_touchEnabled && m_running) {
        unregisterFromTouchDispatcher();
        registerWithTouchDispatcher();
    }
}

void Layer::setTouchMode(TouchMode mode)
{
    if (m_touchMode == mode)
        return;
    m_touchMode = mode;
    reregister();
}

void Layer::setTouchPriority(int priority)
{
    if (m_touchPriority == priority)
        return;
    m_touchPriority = priority;
    reregister();
}

void Layer::setSwallowsTouches(bool swallows)
{
    if (m_swallowsTouches == swallows)
        return;
    m_swallowsTouches = swallows;
    reregister();
}

void Layer::registerWithTouchDispatcher()
{
    TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher();
    if (m_touchMode == TouchMode::OneByOne)
        dispatcher->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
    else
        dispatcher->addStandardDelegate(this, m_touchPriority);
}

void Layer::unregisterFromTouchDispatcher()
{
    // Removes both kinds: an override may have registered either.
    Director::getInstance()->getTouchDispatcher()->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
}

bool Layer::touchBegan(Touch*, Event*)
{
    // Returning false leaves the touch unclaimed.
    return false;
}
void Layer::touchMoved(Touch*, Event*) { }
void Layer::touchEnded(Touch*, Event*) { }
void Layer::touchCancelled(Touch*, Event*) { }
void Layer::touchesBegan(const std::vector<Touch*>&, Event*) { }
void Layer::touchesMoved(const std::vector<Touch*>&, Event*) { }
void Layer::touchesEnded(const std::vector<Touch*>&, Event*) { }
void Layer::touchesCancelled(const std::vector<Touch*>&, Event*) { }

void Layer::onEnter()
{
    // Registered before the children enter, so a parent layer is registered first and,
    // at equal priority, asked first.
    if (m_touchEnabled)
        registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit()
{
    // If touches were disabled while running, setTouchEnabled() has already removed the
    // registration.
    if (m_touchEnabled)
        unregisterFromTouchDispatcher();
    Node::onExit();
}

} // namespace engine
