#include "ext/ClipNode.h"

#include "engine/renderer/ClippedVisit.h"

using namespace engine;

ClipNode* ClipNode::create(Size viewSize)
{
    auto* node = new ClipNode();
    if (!node->initWithViewSize(viewSize)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool ClipNode::init()
{
    return initWithViewSize(Size(kDefaultViewSize, kDefaultViewSize));
}

bool ClipNode::initWithViewSize(Size viewSize)
{
    if (!Node::init())
        return false;
    setViewSize(viewSize);
    return true;
}

void ClipNode::setViewSize(Size size)
{
    m_viewSize = size;
    setContentSize(size);
}

Rect ClipNode::getViewRect() const
{
    return Rect(convertToWorldSpace(Point(0.f, 0.f)), m_viewSize);
}

void ClipNode::visit()
{
    // The nested scissor rather than switching the scissor test on and off: switched off
    // afterwards, an enclosing scroll view would draw the rest of its children unclipped.
    visitClipped(this, getViewRect());
}
