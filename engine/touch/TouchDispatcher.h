#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/touch/Event.h"
#include "engine/touch/StandardTouchDelegate.h"
#include "engine/touch/TargetedTouchDelegate.h"

#include <cstdint>
#include <map>
#include <vector>

namespace engine {

class Node;
class Touch;

// Delivers touches to handlers. Targeted handlers are asked first, in ascending
// priority (ties in order of registration); a touch claimed by a swallowing handler goes
// no further, a declined or non-swallowed touch goes on. Standard handlers then get the
// touches nobody swallowed. Handlers are not retained: a Ref handler is dropped when it
// is destroyed, and a Node handler gets touches only while it is running. Adding or
// removing handlers during a dispatch takes effect after it; a removed handler gets no
// further calls at once. Main thread only.
class TouchDispatcher : public Ref, public RefWatcher {
public:
    TouchDispatcher() = default;
    ~TouchDispatcher() override;

    // Registering a delegate that is already registered does nothing.
    void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
    // Removes every registration of the object (targeted and standard).
    void removeDelegate(TargetedTouchDelegate* delegate);
    void removeDelegate(StandardTouchDelegate* delegate);
    void removeAllDelegates();
    // Re-sorts the delegate's registration under a new priority.
    void setPriority(int priority, TargetedTouchDelegate* delegate);
    bool isRegistered(const TargetedTouchDelegate* delegate) const;
    bool isRegistered(const StandardTouchDelegate* delegate) const;

    void setDispatchEvents(bool dispatch) { m_dispatchEvents = dispatch; }
    bool isDispatchEvents() const { return m_dispatchEvents; }

    // Platform entry points: frame pixels (origin top left), converted to world points
    // through the director's GL view (without one the values are taken as world points).
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);

    // The same in world points (tests and the runner's scripted input).
    void handleTouchesBeginInPoints(int count, const int ids[], const Point points[]);
    void handleTouchesMoveInPoints(int count, const int ids[], const Point points[]);
    void handleTouchesEndInPoints(int count, const int ids[], const Point points[]);
    void handleTouchesCancelInPoints(int count, const int ids[], const Point points[]);
    // One touch, world points.
    void touchBeganAt(int id, const Point& point) { handleTouchesBeginInPoints(1, &id, &point); }
    void touchMovedAt(int id, const Point& point) { handleTouchesMoveInPoints(1, &id, &point); }
    void touchEndedAt(int id, const Point& point) { handleTouchesEndInPoints(1, &id, &point); }
    void touchCancelledAt(int id, const Point& point) { handleTouchesCancelInPoints(1, &id, &point); }

    // Touches currently down.
    unsigned getActiveTouchCount() const { return static_cast<unsigned>(m_touches.size()); }

    void refDestroyed(Ref* object) override;

private:
    enum class Phase { Began, Moved, Ended, Cancelled };

    struct TargetedHandler {
        TargetedTouchDelegate* delegate;
        const void* identity;
        Ref* ref;
        Node* node;
        int priority;
        bool swallows;
        std::uint64_t order;
        bool dead = false;
        std::vector<Touch*> claimed;
    };
    struct StandardHandler {
        StandardTouchDelegate* delegate;
        const void* identity;
        Ref* ref;
        Node* node;
        int priority;
        std::uint64_t order;
        bool dead = false;
    };

    void handle(Phase phase, int count, const int ids[], const Point points[], const Point views[]);
    void dispatch(Phase phase, const std::vector<Touch*>& touches);
    void removeByIdentity(const void* identity);
    void insertTargeted(TargetedHandler* handler);
    void insertStandard(StandardHandler* handler);
    void flushPending();
    bool hasIdentity(const void* identity) const;

    std::vector<TargetedHandler*> m_targeted;
    std::vector<StandardHandler*> m_standard;
    std::vector<TargetedHandler*> m_pendingTargeted;
    std::vector<StandardHandler*> m_pendingStandard;
    std::map<int, Touch*> m_touches; // retained while down
    Event m_event;
    int m_dispatching = 0;
    bool m_needsCleanup = false;
    bool m_dispatchEvents = true;
    std::uint64_t m_nextOrder = 0;
};

} // namespace engine
