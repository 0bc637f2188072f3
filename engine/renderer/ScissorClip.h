#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// Clipping to a world-point rectangle as nested clipped widgets do it: when a scissor is
// already active the new one is the intersection with it (an empty one when they do not
// meet) and the enclosing rectangle comes back at end(); otherwise the scissor test is
// switched on and end() switches it off again. Use begin and end in pairs around the
// clipped drawing. Main (GL) thread only.
class ScissorClip {
public:
    void begin(const Rect& worldRect);
    void end();
    bool isActive() const { return m_active; }
    // Whether begin found an enclosing scissor (restored at end).
    bool hasParent() const { return m_restoreParent; }
    const Rect& getParentRect() const { return m_parentRect; }

    // The overlap of two rectangles; zero size when they do not meet.
    static Rect intersection(const Rect& a, const Rect& b);

private:
    bool m_active = false;
    bool m_restoreParent = false;
    Rect m_parentRect;
};

} // namespace engine
