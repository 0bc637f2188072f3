#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Selectors.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

// Runs per-frame updates, interval timers and script entries once per frame.
//
// Order within a frame: update targets by ascending priority (ties in order of
// scheduling; the action manager runs first at kPrioritySystem), then selector timers in
// the order they were first scheduled, then script entries in the order of scheduling.
// Anything scheduled during a frame first runs on the next frame.
//
// Targets are not retained. A target that is destroyed (released or deleted) is
// forgotten automatically, so callbacks may remove nodes, unschedule anything (their own
// selector included) or destroy their own target. Main thread only.
class Scheduler : public Ref, public RefWatcher {
public:
    // repeat = kRepeatForever: never stops by itself.
    static constexpr unsigned kRepeatForever = UINT_MAX - 1;
    static constexpr int kPrioritySystem = INT_MIN;
    static constexpr int kPriorityNonSystemMin = INT_MIN + 1;

    Scheduler() = default;
    ~Scheduler() override;

    // interval 0 = every frame. repeat N = N + 1 runs (repeat 0 runs exactly once, then
    // the timer is removed). The first run comes once delay has passed and the interval
    // is due. A timer fires at most once per frame and gets the time elapsed since it
    // last fired (since scheduling for the first run). Scheduling a selector that is
    // already scheduled for the target changes its interval and repeat in place.
    void scheduleSelector(
        SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay, bool paused);
    // Repeats forever, no delay.
    void scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;

    // target->update(dt) every frame; lower priorities first. Scheduling an update again
    // for the same target does nothing.
    void scheduleUpdateForTarget(Ref* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const Ref* target);
    bool hasUpdate(const Ref* target) const;

    // Every timer and the update of the target.
    void unscheduleAllForTarget(const Ref* target);
    // Everything, script entries included.
    void unscheduleAll();

    // Paused targets' timers and update are skipped and their timers do not advance.
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // A script function called through the script-call hook with (handler, dt) every
    // interval (0 = every frame). Returns an entry id, never 0.
    unsigned scheduleScriptFunc(int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned entryId);
    using ScriptCallHook = std::function<void(int handler, float dt)>;
    // Returns the hook it replaces, so that a caller can put it back.
    static ScriptCallHook setScriptCallHook(ScriptCallHook hook);

    // Scales every dt the scheduler hands out; 1 by default.
    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // One frame.
    void update(float dt) override;

    void refDestroyed(Ref* object) override;

private:
    struct TargetEntry;
    struct Timer {
        Ref* target = nullptr;
        SEL_SCHEDULE selector = nullptr;
        int scriptHandler = 0;
        unsigned scriptEntryId = 0;
        float interval = 0.f;
        unsigned repeat = 0;
        float delay = 0.f;
        unsigned runs = 0;
        float phase = 0.f; // time towards the next due run
        float sinceFired = 0.f; // handed to the callback
        bool delayDone = true;
        bool paused = false; // script entries only; selectors use the target's state
        bool dead = false;
        bool fresh = false; // scheduled during the current frame
        TargetEntry* owner = nullptr;
    };
    struct UpdateEntry {
        Ref* target = nullptr;
        int priority = 0;
        std::uint64_t order = 0;
        bool dead = false;
        bool fresh = false;
        TargetEntry* owner = nullptr;
    };
    struct TargetEntry {
        bool paused = false;
        std::vector<Timer*> timers;
        UpdateEntry* update = nullptr;
    };

    TargetEntry& entryFor(Ref* target);
    TargetEntry* findEntry(const Ref* target) const;
    void forgetTarget(const Ref* target, bool destroyed);
    bool advance(Timer& timer, float dt, float& handOut);
    void compact();
    void compactIfWorthIt();

    std::unordered_map<const Ref*, std::unique_ptr<TargetEntry>> m_targets;
    std::vector<std::unique_ptr<TargetEntry>> m_retiredEntries;
    std::vector<Timer*> m_timers; // selector timers, scheduling order
    std::vector<Timer*> m_scriptTimers; // script entries, scheduling order
    std::vector<UpdateEntry*> m_updates; // sorted by (priority, order)
    std::vector<UpdateEntry*> m_pendingUpdates;
    std::uint64_t m_nextOrder = 0;
    unsigned m_nextScriptEntryId = 1;
    float m_timeScale = 1.f;
    bool m_updating = false;
    bool m_dirty = false;
    std::size_t m_deadCount = 0;
};

} // namespace engine
