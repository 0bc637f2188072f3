#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Geometry.h"

namespace engine {

// Moves the target by a delta from where it is at start, through setPosition.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Point& delta);
    bool initWithDuration(float duration, const Point& delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Point m_startPosition;
    Point m_delta;
};

} // namespace engine
