/*
 * Joins panels into one strip and keeps it covering the world origin while something else moves
 * the strip. initWithNodes sets each panel's start position and gives it a tag, and update then
 * hands the panels one by one to reposition, which carries a stray panel to the far end. A move
 * changes the panel's position and its place in m_order together, since the next move finds the
 * end panels through that order.
 */
#include "ext/AutoJoinNode.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr int kRecycledPanels = 3;

} // namespace

AutoJoinNode::~AutoJoinNode()
{
    m_order.clear();
    m_count = 0;
    m_direction = 0;
    unscheduleUpdate();
    removeAllChildrenWithCleanup(true);
}

AutoJoinNode* AutoJoinNode::createWithNodes(Array* panels, int direction)
{
    auto* strip = new AutoJoinNode();
    if (!strip->initWithNodes(panels, direction)) {
        delete strip;
        return nullptr;
    }
    strip->autorelease();
    return strip;
}

bool AutoJoinNode::initWithNodes(Array* panels, int direction)
{
    m_direction = direction;
    m_order.clear();
    Node* previous = nullptr;
    int index = 0;
    if (panels) {
        for (Ref* object : *panels) {
            auto* panel = dynamic_cast<Node*>(object);
            if (!panel || panel->getParent())
                continue;
            panel->setAnchorPoint(Point(0.f, 0.f));
            // The first panel starts one length before the origin: three panels 100 long land at
            // -100, -1 and 98.
            if (!previous)
                panel->setPosition(at(-length(panel)));
            else
                panel->setPosition(at(along(previous->getPosition()) + length(previous) - 1.f));
            // The tag counts accepted panels, so skipped entries leave no gap and update can look
            // tags up from 0.
            addChild(panel, 0, index);
            m_order.push_back(index);
            previous = panel;
            ++index;
        }
    }
    m_count = static_cast<int>(getChildrenCount());
    scheduleUpdate();
    return true;
}

float AutoJoinNode::length(const Node* panel) const
{
    const Size& size = panel->getContentSize();
    return m_direction == 0 ? size.width : size.height;
}

void AutoJoinNode::update(float)
{
    // The order rebuild below holds three entries: other counts are laid out only.
    if (m_count != kRecycledPanels || m_order.size() != kRecycledPanels)
        return;
    for (int tag = 0; tag < m_count; ++tag) {
        // A panel the script removed is gone from the strip: skipped.
        if (Node* panel = getChildByTag(tag))
            reposition(panel);
    }
}

void AutoJoinNode::reposition(Node* panel)
{
    if (!panel || panel->getParent() != this || m_order.size() != kRecycledPanels)
        return;
    // World space takes in the movement of the strip and its ancestors; the panel's own position
    // changes only when it wraps.
    const float p = along(convertToWorldSpace(panel->getPosition()));
    const float limit = 1.5f * length(panel);
    const int tag = panel->getTag();
    auto self = std::find(m_order.begin(), m_order.end(), tag);
    if (self == m_order.end())
        return;
    // With length 100 the limit is 150: once the strip has moved by -51, the panel at -100 is at
    // -151 and jumps behind the one at 98, to 197. The order 0, 1, 2 becomes 1, 2, 0.
    if (p < -limit) {
        Node* last = getChildByTag(m_order.back());
        // If the end panel was removed there is no edge to join, so this one stays where it is.
        if (!last || last == panel)
            return;
        panel->setPosition(at(along(last->getPosition()) + length(last) - 1.f));
        m_order.erase(self);
        m_order.push_back(tag);
    } else if (p > limit) {
        Node* first = getChildByTag(m_order.front());
        if (!first || first == panel)
            return;
        panel->setPosition(at(along(first->getPosition()) - length(first) + 1.f));
        m_order.erase(self);
        m_order.insert(m_order.begin(), tag);
    }
}
