#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Geometry.h"

namespace engine {

// Moves the target from where it is at start to a point, through setPosition.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Point& position);
    bool initWithDuration(float duration, const Point& position);

    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Point m_startPosition;
    Point m_endPosition;
};

} // namespace engine
