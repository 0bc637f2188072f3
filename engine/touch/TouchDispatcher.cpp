/*
 * Turns raw finger reports into Touch objects and hands them to the registered delegates. A report
 * enters through one of the generated handleTouches functions, handle() matches its ids against
 * m_touches and creates or updates the touches, and dispatch() walks the targeted handlers and
 * then the standard ones. The sorted handler lists must not change shape while a dispatch runs, so
 * additions made meanwhile wait in pending lists and removals just set a dead flag. flushPending()
 * applies both once m_dispatching is back at zero.
 */
#include "engine/touch/TouchDispatcher.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Node.h"
#include "engine/touch/Touch.h"

#include <algorithm>

namespace engine {

// Deletes the handler records but not the delegates, which the dispatcher does not own, and gives
// back the reference held on every finger still down.
TouchDispatcher::~TouchDispatcher()
{
    for (TargetedHandler* handler : m_targeted)
        delete handler;
    for (StandardHandler* handler : m_standard)
        delete handler;
    for (TargetedHandler* handler : m_pendingTargeted)
        delete handler;
    for (StandardHandler* handler : m_pendingStandard)
        delete handler;
    for (auto& touch : m_touches)
        touch.second->release();
}

bool TouchDispatcher::hasIdentity(const void* identity) const
{
    // The identity is the address of the whole object, which is what dynamic_cast to const void*
    // yields, so pointers to two interfaces of one object compare equal. An object live in a
    // targeted list is therefore refused as a standard delegate too, and the reverse. Dead entries
    // do not count, so a delegate removed during a dispatch can register again before it ends.
    auto live = [identity](const auto* handler) { return !handler->dead && handler->identity == identity; };
    return std::any_of(m_targeted.begin(), m_targeted.end(), live)
        || std::any_of(m_standard.begin(), m_standard.end(), live)
        || std::any_of(m_pendingTargeted.begin(), m_pendingTargeted.end(), live)
        || std::any_of(m_pendingStandard.begin(), m_pendingStandard.end(), live);
}

void TouchDispatcher::insertTargeted(TargetedHandler* handler)
{
    // upper_bound finds the slot behind all handlers of equal priority, which keeps ties in order
    // of registration: priority 0 inserted into 0, 0, 5 lands at index 2.
    auto it = std::upper_bound(m_targeted.begin(), m_targeted.end(), handler->priority,
        [](int priority, const TargetedHandler* other) { return priority < other->priority; });
    m_targeted.insert(it, handler);
}

void TouchDispatcher::insertStandard(StandardHandler* handler)
{
    // Same tie rule as insertTargeted(). Neither may run during a dispatch, whose loops index into
    // these lists.
    auto it = std::upper_bound(m_standard.begin(), m_standard.end(), handler->priority,
        [](int priority, const StandardHandler* other) { return priority < other->priority; });
    m_standard.insert(it, handler);
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    if (!delegate)
        return;
    const void* identity = dynamic_cast<const void*>(delegate);
    if (hasIdentity(identity))
        return;
    // The casts are made now and stored, because they would no longer work once the object is
    // being destroyed. Each gives null when the delegate is not a Ref or not a Node. A delegate
    // that is no Ref announces no destruction, so its owner must remove it before it dies.
    Ref* ref = dynamic_cast<Ref*>(delegate);
    RefWatcher::watch(ref);
    auto* handler = new TargetedHandler { delegate, identity, ref, dynamic_cast<Node*>(delegate), priority,
        swallowsTouches, m_nextOrder++, false, {} };
    // Inserting in front of the handler being called would shift it one slot up, and the dispatch
    // loop would then call it a second time.
    if (m_dispatching)
        m_pendingTargeted.push_back(handler);
    else
        insertTargeted(handler);
}

// Follows the same steps as addTargetedDelegate(), without the swallow flag and claims: standard
// handlers receive whole lists of touches and do not claim single ones.
void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority)
{
    if (!delegate)
        return;
    const void* identity = dynamic_cast<const void*>(delegate);
    if (hasIdentity(identity))
        return;
    Ref* ref = dynamic_cast<Ref*>(delegate);
    RefWatcher::watch(ref);
    auto* handler = new StandardHandler { delegate, identity, ref, dynamic_cast<Node*>(delegate), priority,
        m_nextOrder++ };
    if (m_dispatching)
        m_pendingStandard.push_back(handler);
    else
        insertStandard(handler);
}

// Marks the records instead of erasing them, so a delegate can remove itself inside its own
// callback while dispatch() still holds its handler. Outside a dispatch the records are deleted
// before this returns, so handler pointers must not be used afterwards.
void TouchDispatcher::removeByIdentity(const void* identity)
{
    auto kill = [this, identity](auto* handler) {
        if (handler->identity == identity && !handler->dead) {
            handler->dead = true;
            m_needsCleanup = true;
        }
    };
    for (auto* handler : m_targeted)
        kill(handler);
    for (auto* handler : m_standard)
        kill(handler);
    for (auto* handler : m_pendingTargeted)
        kill(handler);
    for (auto* handler : m_pendingStandard)
        kill(handler);
    if (!m_dispatching)
        flushPending();
}

void TouchDispatcher::removeDelegate(TargetedTouchDelegate* delegate)
{
    if (!delegate)
        return;
    // Called from a destructor, the dynamic type may already be a base; the registered
    // pointer itself still matches.
    for (TargetedHandler* handler : m_targeted)
        if (handler->delegate == delegate && !handler->dead) {
            handler->dead = true;
            m_needsCleanup = true;
        }
    for (TargetedHandler* handler : m_pendingTargeted)
        if (handler->delegate == delegate)
            handler->dead = true;
    // Catches what the pointer comparison cannot: the same object registered through the other
    // delegate interface. It has to come last, since outside a dispatch it deletes the records the
    // loops above walk.
    removeByIdentity(dynamic_cast<const void*>(delegate));
}

void TouchDispatcher::removeDelegate(StandardTouchDelegate* delegate)
{
    if (!delegate)
        return;
    for (StandardHandler* handler : m_standard)
        if (handler->delegate == delegate && !handler->dead) {
            handler->dead = true;
            m_needsCleanup = true;
        }
    for (StandardHandler* handler : m_pendingStandard)
        if (handler->delegate == delegate)
            handler->dead = true;
    removeByIdentity(dynamic_cast<const void*>(delegate));
}

// Drops the handlers only; fingers that are down stay in m_touches. During a dispatch the handlers
// not yet reached are skipped, because the loops test the dead flag before each call.
void TouchDispatcher::removeAllDelegates()
{
    for (auto* handler : m_targeted)
        handler->dead = true;
    for (auto* handler : m_standard)
        handler->dead = true;
    for (auto* handler : m_pendingTargeted)
        handler->dead = true;
    for (auto* handler : m_pendingStandard)
        handler->dead = true;
    m_needsCleanup = true;
    if (!m_dispatching)
        flushPending();
}

// Replaces the record instead of editing it, because a new priority needs a new position and the
// sorted list cannot be reordered under a running dispatch. The replacement ends up behind the
// handlers that already have its priority, even when the priority did not change.
void TouchDispatcher::setPriority(int priority, TargetedTouchDelegate* delegate)
{
    if (!delegate)
        return;
    const void* identity = dynamic_cast<const void*>(delegate);
    for (TargetedHandler* handler : m_targeted)
        if (!handler->dead && handler->identity == identity) {
            // A fresh registration keeps the claims of touches in flight.
            auto* moved = new TargetedHandler(*handler);
            moved->priority = priority;
            moved->order = m_nextOrder++;
            moved->dead = false;
            handler->dead = true;
            handler->claimed.clear();
            m_needsCleanup = true;
            m_pendingTargeted.push_back(moved);
            // addTargetedDelegate() refuses a second registration of an identity, so there is no
            // other live handler to move.
            break;
        }
    if (!m_dispatching)
        flushPending();
}

bool TouchDispatcher::isRegistered(const TargetedTouchDelegate* delegate) const
{
    // Null counts as not registered, while a delegate still waiting in a pending list counts as
    // registered. Both overloads answer for the object as a whole, whichever interface it was
    // registered through.
    return delegate && hasIdentity(dynamic_cast<const void*>(delegate));
}

bool TouchDispatcher::isRegistered(const StandardTouchDelegate* delegate) const
{
    return delegate && hasIdentity(dynamic_cast<const void*>(delegate));
}

void TouchDispatcher::refDestroyed(Ref* object)
{
    auto kill = [this, object](auto* handler) {
        // Only the stored address is compared; the dying object is neither cast nor called.
        // Clearing the pointers is harmless to a running dispatch, which looks at the dead flag
        // before it uses either of them.
        if (handler->ref == object) {
            handler->dead = true;
            handler->delegate = nullptr;
            handler->node = nullptr;
            m_needsCleanup = true;
        }
    };
    for (auto* handler : m_targeted)
        kill(handler);
    for (auto* handler : m_standard)
        kill(handler);
    for (auto* handler : m_pendingTargeted)
        kill(handler);
    for (auto* handler : m_pendingStandard)
        kill(handler);
    if (!m_dispatching)
        flushPending();
}

// Call only with m_dispatching at zero: dispatch() keeps indices and handler pointers into these
// lists across callbacks, and this deletes records and moves slots.
void TouchDispatcher::flushPending()
{
    if (m_needsCleanup) {
        auto drop = [](auto& list) {
            std::erase_if(list, [](auto* handler) {
                if (!handler->dead)
                    return false;
                delete handler;
                return true;
            });
        };
        drop(m_targeted);
        drop(m_standard);
        drop(m_pendingTargeted);
        drop(m_pendingStandard);
        m_needsCleanup = false;
    }
    // Inserting in the order of the pending list keeps equal priorities in order of registration.
    for (TargetedHandler* handler : m_pendingTargeted)
        insertTargeted(handler);
    m_pendingTargeted.clear();
    for (StandardHandler* handler : m_pendingStandard)
        insertStandard(handler);
    m_pendingStandard.clear();
}

// Takes each touch through all targeted handlers before the next touch, then passes the leftovers
// to the standard handlers in one call each. With touches 1 and 2 beginning and a swallowing
// handler that claims only 1, the standard handlers get a list holding just 2.
void TouchDispatcher::dispatch(Phase phase, const std::vector<Touch*>& touches)
{
    ++m_dispatching;
    std::vector<Touch*> remaining;
    remaining.reserve(touches.size());
    // The count stays valid through the callbacks, since nothing is inserted or erased while
    // m_dispatching is above zero.
    const std::size_t targetedCount = m_targeted.size();
    for (Touch* touch : touches) {
        bool swallowed = false;
        for (std::size_t i = 0; i < targetedCount && !swallowed; ++i) {
            TargetedHandler* handler = m_targeted[i];
            if (handler->dead)
                continue;
            if (phase == Phase::Began) {
                if (handler->node && !handler->node->isRunning())
                    continue;
                // The flag is read again because the callback may have removed or destroyed its
                // own delegate. Such a handler gets no claim, and the touch goes on to the next
                // one.
                if (handler->delegate->touchBegan(touch, &m_event) && !handler->dead) {
                    handler->claimed.push_back(touch);
                    swallowed = handler->swallows;
                }
                continue;
            }
            auto it = std::find(handler->claimed.begin(), handler->claimed.end(), touch);
            if (it == handler->claimed.end())
                continue;
            // The claim goes before the callback, which could change the claimed list
            // (setPriority() clears it) and invalidate the iterator. Coming before the running
            // check, it also clears the claim of a node that has left the scene.
            if (phase != Phase::Moved)
                handler->claimed.erase(it);
            // A node that left the scene keeps its claim but hears nothing more.
            if (handler->node && !handler->node->isRunning())
                continue;
            // Set only for a handler that really hears the event, so the touch of a node that left
            // the scene passes on to later handlers.
            swallowed = handler->swallows;
            switch (phase) {
            case Phase::Moved:
                handler->delegate->touchMoved(touch, &m_event);
                break;
            case Phase::Ended:
                handler->delegate->touchEnded(touch, &m_event);
                break;
            default:
                handler->delegate->touchCancelled(touch, &m_event);
                break;
            }
        }
        if (!swallowed)
            remaining.push_back(touch);
    }
    if (!remaining.empty()) {
        const std::size_t standardCount = m_standard.size();
        for (std::size_t i = 0; i < standardCount; ++i) {
            StandardHandler* handler = m_standard[i];
            if (handler->dead || (handler->node && !handler->node->isRunning()))
                continue;
            switch (phase) {
            case Phase::Began:
                handler->delegate->touchesBegan(remaining, &m_event);
                break;
            case Phase::Moved:
                handler->delegate->touchesMoved(remaining, &m_event);
                break;
            case Phase::Ended:
                handler->delegate->touchesEnded(remaining, &m_event);
                break;
            case Phase::Cancelled:
                handler->delegate->touchesCancelled(remaining, &m_event);
                break;
            }
        }
    }
    // A callback may feed in further touches and so nest a dispatch. Only the outermost one
    // flushes, as the outer loops still use the lists.
    if (--m_dispatching == 0)
        flushPending();
}

// Keeps m_touches in step with the report, then dispatches. The views array may be null, and then
// the world points serve as view locations too. A move, end or cancel for an id that is not down
// is ignored.
void TouchDispatcher::handle(
    Phase phase, int count, const int ids[], const Point points[], const Point views[])
{
    if (count <= 0 || !ids || !points)
        return;
    std::vector<Touch*> touches;
    std::vector<Touch*> stale;
    for (int i = 0; i < count; ++i) {
        Point view = views ? views[i] : points[i];
        auto it = m_touches.find(ids[i]);
        if (phase == Phase::Began) {
            if (it != m_touches.end()) {
                // A begin for a finger we think is down: the end was lost; cancel it.
                stale.push_back(it->second);
                m_touches.erase(it);
            }
            // No retain is needed here: the reference that comes with new is the one held by the
            // map and released when the finger lifts.
            auto* touch = new Touch(ids[i]);
            touch->setTouchInfo(points[i], view);
            m_touches[ids[i]] = touch;
            touches.push_back(touch);
        } else if (it != m_touches.end()) {
            // Ends and cancels update the location as well, so handlers see where the finger
            // lifted.
            it->second->setTouchInfo(points[i], view);
            touches.push_back(it->second);
        }
    }
    for (Touch* touch : stale)
        touch->markEnded();
    // Handlers hear the cancellation of the lost touch before the new touch with the same id
    // begins, so a widget can let go of the old one first.
    if (!stale.empty() && m_dispatchEvents)
        dispatch(Phase::Cancelled, stale);
    for (Touch* touch : stale)
        touch->release();
    if (touches.empty())
        return;
    // Keep the touches alive through the callbacks even once they are forgotten.
    for (Touch* touch : touches)
        touch->retain();
    // The touches are forgotten before the handlers run, so getActiveTouchCount() called in an end
    // callback no longer counts them. The retain above is what keeps them valid until the last
    // loop.
    if (phase == Phase::Ended || phase == Phase::Cancelled)
        for (Touch* touch : touches) {
            touch->markEnded();
            m_touches.erase(touch->getID());
            touch->release();
        }
    // Switching events off silences the callbacks only; touches are still created, moved and
    // forgotten, so the map stays right for when events are switched on again.
    if (m_dispatchEvents)
        dispatch(phase, touches);
    for (Touch* touch : touches)
        touch->release();
}

namespace {
// Appends to both vectors, so they must arrive empty for their indices to match the ids. The view
// location keeps the raw frame pixels.
void convert(
    int count, const float xs[], const float ys[], std::vector<Point>& points, std::vector<Point>& views)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    for (int i = 0; i < count; ++i) {
        views.emplace_back(xs[i], ys[i]);
        points.push_back(view ? view->convertFramePixelToPoint(xs[i], ys[i]) : Point(xs[i], ys[i]));
    }
}
}

// Each use defines two members. The pixel form checks xs and ys itself because convert() reads
// them before handle() can test anything; the InPoints form passes null views and leaves the
// checks to handle().
#define COURTSIDE_TOUCH_ENTRY(NAME, PHASE)                                                                   \
    void TouchDispatcher::NAME(int count, const int ids[], const float xs[], const float ys[])               \
    {                                                                                                        \
        if (count <= 0 || !ids || !xs || !ys)                                                                \
            return;                                                                                          \
        std::vector<Point> points, views;                                                                    \
        convert(count, xs, ys, points, views);                                                               \
        handle(PHASE, count, ids, points.data(), views.data());                                              \
    }                                                                                                        \
    void TouchDispatcher::NAME##InPoints(int count, const int ids[], const Point points[])                   \
    {                                                                                                        \
        handle(PHASE, count, ids, points, nullptr);                                                          \
    }

COURTSIDE_TOUCH_ENTRY(handleTouchesBegin, Phase::Began)
COURTSIDE_TOUCH_ENTRY(handleTouchesMove, Phase::Moved)
COURTSIDE_TOUCH_ENTRY(handleTouchesEnd, Phase::Ended)
COURTSIDE_TOUCH_ENTRY(handleTouchesCancel, Phase::Cancelled)

#undef COURTSIDE_TOUCH_ENTRY

} // namespace engine
