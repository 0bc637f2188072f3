/*
 * A scene-file node that also catches touches, so that what lies behind its panel does not receive
 * them. Opening a file moves the root's position onto the layer; touches are then tested against
 * the root's rectangle, or the whole window in full-screen mode. Registration with the touch
 * dispatcher follows onEnter and onExit, with m_registered keeping the two in step, and touch must
 * be enabled before the node enters.
 */
#include "ccb/luaShadeCCBLayer.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/touch/TouchTracker.h"

using namespace engine;

luaShadeCCBLayer* luaShadeCCBLayer::create()
{
    auto* layer = new luaShadeCCBLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

luaShadeCCBLayer::~luaShadeCCBLayer()
{
    unregisterTouches();
}

bool luaShadeCCBLayer::openCCBFile(const char* fileName, bool fullScreen)
{
    // Set before the file is opened, because the other overload reads it to choose the content
    // size.
    m_fullScreen = fullScreen;
    return openCCBFile(fileName);
}

bool luaShadeCCBLayer::openCCBFile(const char* fileName)
{
    if (m_opened) {
        log("luaShadeCCBLayer: a scene file is already open, %s is not opened", fileName ? fileName : "");
        return false;
    }
    // No manager is requested, so m_animationManager stays null and the inherited animation calls
    // do nothing.
    Node* root = readFile(fileName, nullptr);
    if (!root)
        return false;
    root->setTag(0);
    setContentSize(m_fullScreen ? Director::getInstance()->getWinSize() : root->getContentSize());
    // The layer takes over the root's offset and the root goes to its origin. With a root at (100,
    // 50), leaving both set would apply the offset twice.
    setPosition(root->getPosition());
    root->setPosition(Point(0, 0));
    addChild(root);
    m_root = root;
    m_opened = true;
    return true;
}

bool luaShadeCCBLayer::isTouchInside(Touch* touch) const
{
    if (!touch)
        return false;
    if (m_fullScreen) {
        const Size win = Director::getInstance()->getWinSize();
        return Rect(0, 0, win.width, win.height).containsPoint(touch->getLocation());
    }
    // For example, with the layer's origin at (100, 50) and a centred 200x100 root, the root's box
    // runs from (-100, -50) to (100, 50). A touch at (60, 20) becomes (-40, -30) and is inside.
    if (!m_root)
        return false;
    // The root's own rectangle, wherever its anchor puts it: the layer's rectangle would
    // be off by anchor x size when the root is not anchored at its corner.
    return m_root->boundingBox().containsPoint(convertToNodeSpace(touch->getLocation()));
}

// Returning true claims the touch, and since the delegate is registered as swallowing, it goes no
// further.
bool luaShadeCCBLayer::touchBegan(Touch* touch, Event* event)
{
    (void)event;
    if (!isRunning())
        return false;
    // A hidden panel shows nothing to tap: swallowing the touch would leave the screen
    // behind it refusing taps.
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    if (isTouchInside(touch)) {
        log("在点击范围内");
        return true;
    }
    log("不在点击范围内 事件继续传递");
    return false;
}

void luaShadeCCBLayer::onEnter()
{
    if (m_touchEnabled && !m_registered) {
        Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, 1, true);
        m_registered = true;
    }
    luaCCBNode::onEnter();
}

void luaShadeCCBLayer::onExit()
{
    unregisterTouches();
    luaCCBNode::onExit();
}

// Does nothing when not registered, so onExit and the destructor can both call it.
void luaShadeCCBLayer::unregisterTouches()
{
    if (!m_registered)
        return;
    if (TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher())
        dispatcher->removeDelegate(this);
    m_registered = false;
}
