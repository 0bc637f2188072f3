#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// A node's grid effect. None is ever activated, so the steps do nothing; custom visit
// steps may still test and call them as the standard visit order describes.
class GridBase : public Ref {
public:
    bool isActive() const { return m_active; }
    void beforeDraw() { }
    void afterDraw(Node* target) { (void)target; }

private:
    bool m_active = false;
};

} // namespace engine
