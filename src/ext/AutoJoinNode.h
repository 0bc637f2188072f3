#pragma once

#include "engine/scene/Node.h"

#include <vector>

// Three panels joined edge to edge (overlapping by one point) along x (direction 0) or
// y (any other direction), which wrap as something moves the strip: a panel more than
// one and a half panel lengths beyond the world origin jumps to the other end, so a
// background strip scrolls for ever. Each panel is a child tagged with its index in the
// array given to initWithNodes. Recycling needs exactly three panels; with any other
// count the panels are only laid out, and panels a script removed are skipped.
// Main thread only.
class AutoJoinNode : public engine::Node {
public:
    AutoJoinNode() = default;
    ~AutoJoinNode() override;

    static AutoJoinNode* createWithNodes(engine::Array* panels, int direction);
    // Non-nodes and nodes that already have a parent are skipped.
    bool initWithNodes(engine::Array* panels, int direction);
    void update(float dt) override;
    void reposition(engine::Node* panel);

    // The panels' tags from first to last along the axis.
    const std::vector<int>& getOrder() const { return m_order; }

private:
    float length(const engine::Node* panel) const;
    float along(const engine::Point& p) const { return m_direction == 0 ? p.x : p.y; }
    engine::Point at(float value) const
    {
        return m_direction == 0 ? engine::Point(value, 0.f) : engine::Point(0.f, value);
    }

    int m_count = 0;
    std::vector<int> m_order;
    int m_direction = 0;
};
