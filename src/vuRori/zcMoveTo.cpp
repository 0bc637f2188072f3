/*
 * Builds autoreleased moves towards a point or a node and reports their end to a script. A
 * non-null m_targetNode selects the node form in both getDestination and sendFinished, and
 * m_targetPoint then goes unread. The destructor gives back the reference that create took on the
 * node.
 */
#include "vuRori/zcMoveTo.h"

#include "vuRori/SortNode.h"

#include "engine/scene/Node.h"
#include "engine/script/lua/LuaObjectRegistry.h"

namespace {

[[maybe_unused]] const bool s_named = [] {
    engine::LuaObjectRegistry::nameType<zcMoveTo>("zcMoveTo");
    return true;
}();

} // namespace

zcMoveTo::zcMoveTo(float duration, float arcHeight)
    : m_duration(duration)
    , m_arcHeight(arcHeight)
{
}

zcMoveTo* zcMoveTo::create(float duration, const engine::Point& target, float arcHeight)
{
    auto* move = new zcMoveTo(duration, arcHeight);
    move->m_targetPoint = target;
    move->autorelease();
    return move;
}

zcMoveTo* zcMoveTo::create(float duration, engine::Node* target, float arcHeight)
{
    auto* move = new zcMoveTo(duration, arcHeight);
    if (target) {
        target->retain();
        move->m_targetNode = target;
    }
    // The creation reference goes to the pool, so a caller that needs the move beyond the pool's
    // next clearing must retain or queue it.
    move->autorelease();
    return move;
}

zcMoveTo::~zcMoveTo()
{
    if (m_targetNode)
        m_targetNode->release();
}

engine::Point zcMoveTo::getDestination() const
{
    return m_targetNode ? m_targetNode->getPosition() : m_targetPoint;
}

void zcMoveTo::sendFinished(SortNode* actor) const
{
    if (!m_finished)
        return;
    if (m_targetNode)
        m_finished.call(engine::scriptObject(actor, "SortNode"), engine::scriptObject(m_targetNode, "Node"));
    else
        m_finished.call(engine::scriptObject(actor, "SortNode"));
}
