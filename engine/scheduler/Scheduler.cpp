/*
 * Runs per-frame updates, selector timers and script timers, in that order, once for each update()
 * call. Every target has one entry that holds its pause flag, its timers and its update, while
 * separate lists fix the running order and own the objects. Nothing is deleted during a frame:
 * cancelled items are marked dead and skipped, new ones wait as fresh or pending, and compact()
 * settles both between frames. Targets are not retained; they are watched, and refDestroyed()
 * drops whatever a destroyed one had scheduled.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// A function-local static is constructed on first use, so the hook can be set during static
// initialisation. All schedulers share it.
Scheduler::ScriptCallHook& scriptCallHook()
{
    static Scheduler::ScriptCallHook s_hook;
    return s_hook;
}

// A due timer fires when its accumulated time is within this fraction of the interval,
// so an interval that rounds to the frame time (0.0167 s at 60 frames per second)
// fires every frame instead of every other one.
constexpr float kDueTolerance = 0.01f;
}

Scheduler::ScriptCallHook Scheduler::setScriptCallHook(ScriptCallHook hook)
{
    // The previous hook is handed back so that the caller can restore it later.
    ScriptCallHook previous = std::move(scriptCallHook());
    scriptCallHook() = std::move(hook);
    return previous;
}

Scheduler::~Scheduler()
{
    // These lists own their objects through plain pointers; the entries in m_targets are freed by
    // their unique_ptr.
    for (Timer* timer : m_timers)
        delete timer;
    for (Timer* timer : m_scriptTimers)
        delete timer;
    for (UpdateEntry* entry : m_updates)
        delete entry;
    for (UpdateEntry* entry : m_pendingUpdates)
        delete entry;
}

Scheduler::TargetEntry& Scheduler::entryFor(Ref* target)
{
    auto& slot = m_targets[target];
    if (!slot) {
        slot = std::make_unique<TargetEntry>();
        // The map is keyed by an address that is not retained. Watching the target lets its entry
        // go when it is destroyed, before another object can reuse the address.
        RefWatcher::watch(target);
    }
    return *slot;
}

Scheduler::TargetEntry* Scheduler::findEntry(const Ref* target) const
{
    auto it = m_targets.find(target);
    return it == m_targets.end() ? nullptr : it->second.get();
}

void Scheduler::scheduleSelector(
    SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay, bool paused)
{
    if (!selector || !target)
        return;
    if (interval < 0.f)
        interval = 0.f;
    TargetEntry& entry = entryFor(target);
    // The paused argument counts only when the target has nothing scheduled. Otherwise the
    // target's present state stands, because the flag covers all its callbacks together.
    if (entry.timers.empty() && !entry.update)
        entry.paused = paused;
    // Scheduling a selector again changes the existing timer, so there is never a second live one
    // for the same pair. The time already waited carries on, and the new delay is not applied.
    for (Timer* timer : entry.timers) {
        if (!timer->dead && timer->selector == selector) {
            timer->interval = interval;
            timer->repeat = repeat;
            timer->runs = 0;
            return;
        }
    }
    auto* timer = new Timer;
    timer->target = target;
    timer->selector = selector;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    timer->delayDone = delay <= 0.f;
    // update() walks m_timers by index and would reach a timer appended by a callback in the same
    // frame; the mark holds it back until the next one.
    timer->fresh = m_updating;
    timer->owner = &entry;
    entry.timers.push_back(timer);
    // The entry's list serves lookups by target, while this one fixes the running order and owns
    // the timer.
    m_timers.push_back(timer);
}

void Scheduler::scheduleSelector(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    scheduleSelector(selector, target, interval, kRepeatForever, 0.f, paused);
}

void Scheduler::unscheduleSelector(SEL_SCHEDULE selector, Ref* target)
{
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;
    for (auto it = entry->timers.begin(); it != entry->timers.end(); ++it) {
        Timer* timer = *it;
        if (timer->selector == selector && !timer->dead) {
            // Only marked, because update() may be walking the list or running this very timer's
            // callback; compact() deletes it later. Taking it off the entry's list lets the
            // selector be scheduled anew at once.
            timer->dead = true;
            m_dirty = true;
            ++m_deadCount;
            entry->timers.erase(it);
            return;
        }
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const
{
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return false;
    for (Timer* timer : entry->timers)
        if (!timer->dead && timer->selector == selector)
            return true;
    return false;
}

void Scheduler::scheduleUpdateForTarget(Ref* target, int priority, bool paused)
{
    if (!target)
        return;
    TargetEntry& entry = entryFor(target);
    // A second request is ignored together with its priority; changing the priority means
    // unscheduling first.
    if (entry.update)
        return;
    if (entry.timers.empty())
        entry.paused = paused;
    auto* update = new UpdateEntry;
    update->target = target;
    update->priority = priority;
    // Breaks ties, so updates of equal priority run in the order they were scheduled.
    update->order = m_nextOrder++;
    update->owner = &entry;
    update->fresh = m_updating;
    entry.update = update;
    auto before = [](const UpdateEntry* a, const UpdateEntry* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    };
    // The list is walked by index during a frame; insert only between frames.
    if (m_updating) {
        m_pendingUpdates.push_back(update);
    } else {
        m_updates.insert(std::upper_bound(m_updates.begin(), m_updates.end(), update, before), update);
    }
}

void Scheduler::unscheduleUpdateForTarget(const Ref* target)
{
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->update)
        return;
    entry->update->dead = true;
    // Cleared at once so that a callback can schedule a new update for the same target, even
    // though the dead one still sits in the list.
    entry->update = nullptr;
    m_dirty = true;
    ++m_deadCount;
}

bool Scheduler::hasUpdate(const Ref* target) const
{
    TargetEntry* entry = findEntry(target);
    return entry && entry->update;
}

void Scheduler::forgetTarget(const Ref* target, bool destroyed)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end())
        return;
    TargetEntry* entry = it->second.get();
    // A destroyed target's pointers are nulled as well, since they would dangle until compact()
    // runs. Dead items are skipped before their target is read.
    for (Timer* timer : entry->timers) {
        timer->dead = true;
        if (destroyed)
            timer->target = nullptr;
    }
    // The entry lists live timers only, as unscheduleSelector() takes out the ones it kills, so
    // none is counted twice.
    m_deadCount += entry->timers.size();
    if (entry->update) {
        entry->update->dead = true;
        if (destroyed)
            entry->update->target = nullptr;
        ++m_deadCount;
    }
    m_dirty = true;
    // A callback of this target may be running, and dead timers still point at the
    // entry; it goes when they do.
    m_retiredEntries.push_back(std::move(it->second));
    m_targets.erase(it);
    if (!m_updating)
        compactIfWorthIt();
}

void Scheduler::unscheduleAllForTarget(const Ref* target)
{
    // The pause flag goes with the entry: isTargetPaused() returns false for this target
    // afterwards.
    forgetTarget(target, false);
}

void Scheduler::unscheduleAll()
{
    // The keys are copied first because forgetTarget() erases from the map, which would break a
    // walk over it.
    std::vector<const Ref*> targets;
    for (auto& entry : m_targets)
        targets.push_back(entry.first);
    for (const Ref* target : targets)
        forgetTarget(target, false);
    for (Timer* timer : m_scriptTimers)
        timer->dead = true;
    // Needed when only script timers existed, since no forgetTarget() call has set it then.
    m_dirty = true;
    if (!m_updating)
        compact();
}

void Scheduler::refDestroyed(Ref* object)
{
    forgetTarget(object, true);
}

void Scheduler::pauseTarget(Ref* target)
{
    // Creates an entry even when nothing is scheduled, so that isTargetPaused() can report the
    // pause to code that schedules or starts an action later.
    if (target)
        entryFor(target).paused = true;
}

void Scheduler::resumeTarget(Ref* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = false;
}

bool Scheduler::isTargetPaused(const Ref* target) const
{
    TargetEntry* entry = findEntry(target);
    return entry && entry->paused;
}

unsigned Scheduler::scheduleScriptFunc(int handler, float interval, bool paused)
{
    auto* timer = new Timer;
    timer->scriptHandler = handler;
    timer->scriptEntryId = m_nextScriptEntryId++;
    timer->interval = interval < 0.f ? 0.f : interval;
    timer->repeat = kRepeatForever;
    timer->paused = paused;
    timer->fresh = m_updating;
    // Script timers have no target entry, so update() checks the pause flag on the timer itself
    // for them.
    timer->owner = nullptr;
    // When the counter wraps around it carries on at 1, so 0 is skipped as an id.
    if (m_nextScriptEntryId == 0)
        m_nextScriptEntryId = 1;
    m_scriptTimers.push_back(timer);
    return timer->scriptEntryId;
}

void Scheduler::unscheduleScriptEntry(unsigned entryId)
{
    for (Timer* timer : m_scriptTimers)
        if (timer->scriptEntryId == entryId && !timer->dead) {
            timer->dead = true;
            m_dirty = true;
            ++m_deadCount;
        }
}

bool Scheduler::advance(Timer& timer, float dt, float& handOut)
{
    // Counts all time since the last run, so the callback receives the real elapsed time and not
    // the nominal interval.
    timer.sinceFired += dt;
    if (!timer.delayDone) {
        timer.phase += dt;
        // With a delay of 1 second the timer is due from about 0.99. Time beyond the delay is not
        // carried into the first interval.
        if (timer.phase + timer.delay * kDueTolerance < timer.delay)
            return false;
        // The delay counts as the first wait; the interval starts after the first run.
        timer.delayDone = true;
        timer.phase = 0.f;
        handOut = timer.sinceFired;
        timer.sinceFired = 0.f;
        return true;
    }
    if (timer.interval <= 0.f) {
        handOut = timer.sinceFired;
        timer.sinceFired = 0.f;
        return true;
    }
    // With an interval of 0.5 and frames of 0.2, the phase reaches 0.2, 0.4 and 0.6; the third
    // frame fires, hands out 0.6 and keeps 0.1. After a single frame of 2 seconds the remaining
    // 1.5 is cut to 0.5, so the next frame fires once more and the rest is dropped. A run slightly
    // early leaves 0, not a negative phase.
    timer.phase += dt;
    if (timer.phase + timer.interval * kDueTolerance < timer.interval)
        return false;
    // At most one run per frame: missed runs are dropped, not caught up.
    timer.phase = std::clamp(timer.phase - timer.interval, 0.f, timer.interval);
    handOut = timer.sinceFired;
    timer.sinceFired = 0.f;
    return true;
}

void Scheduler::update(float dt)
{
    if (m_updating)
        return; // a callback cannot run the scheduler again
    dt *= m_timeScale;
    m_updating = true;
    // Merges the waiting updates and frees dead items before the walks. No compaction runs again
    // until they are over, so the indices and pointers used below stay valid.
    compact();

    // Per-frame updates, by priority. Entries added meanwhile wait in m_pendingUpdates.
    for (std::size_t i = 0; i < m_updates.size(); ++i) {
        UpdateEntry* entry = m_updates[i];
        // The dead check comes first because a dead entry's target may already be null.
        if (entry->dead || entry->fresh || entry->owner->paused)
            continue;
        entry->target->update(dt);
    }

    // Selector timers in scheduling order; timers added meanwhile are fresh.
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        Timer* timer = m_timers[i];
        if (timer->dead || timer->fresh || timer->owner->paused)
            continue;
        float handOut = 0.f;
        if (!advance(*timer, dt, handOut))
            continue;
        // The repeat count excludes the first run: with repeat 2 the counter reads 0, 1, 2 on
        // successive runs, and the third is the last.
        bool last = timer->repeat != kRepeatForever && timer->runs >= timer->repeat;
        ++timer->runs;
        if (last) {
            // Removed before the call, so the callback may schedule it afresh.
            Ref* target = timer->target;
            SEL_SCHEDULE selector = timer->selector;
            unscheduleSelector(selector, target);
            (target->*selector)(handOut);
        } else {
            (timer->target->*timer->selector)(handOut);
        }
    }

    for (std::size_t i = 0; i < m_scriptTimers.size(); ++i) {
        Timer* timer = m_scriptTimers[i];
        if (timer->dead || timer->fresh || timer->paused)
            continue;
        float handOut = 0.f;
        // The timer advances first, so its time is used up even when no hook is set.
        if (advance(*timer, dt, handOut) && scriptCallHook())
            scriptCallHook()(timer->scriptHandler, handOut);
    }

    m_updating = false;
    // Timers added during this frame can run from the next one.
    for (Timer* timer : m_timers)
        timer->fresh = false;
    for (Timer* timer : m_scriptTimers)
        timer->fresh = false;
    compact();
}

// With 1000 timers and updates listed, the 501st dead one triggers the compaction. Smaller numbers
// wait for the next update().
void Scheduler::compactIfWorthIt()
{
    // Compacting is linear in everything scheduled; removing many targets one by one
    // (a scene teardown) must not be quadratic.
    if (m_deadCount > 64 && m_deadCount * 2 > m_timers.size() + m_updates.size())
        compact();
}

// Must not run while update() is walking the lists, as it deletes objects and shifts positions.
void Scheduler::compact()
{
    if (!m_pendingUpdates.empty()) {
        for (UpdateEntry* update : m_pendingUpdates) {
            update->fresh = false;
            // An update cancelled in the frame that scheduled it never reached m_updates, so it is
            // freed here.
            if (update->dead) {
                delete update;
                continue;
            }
            auto before = [](const UpdateEntry* a, const UpdateEntry* b) {
                return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
            };
            // Going in after its equals keeps the order of scheduling: a new priority 0 among -1,
            // 0, 0, 5 takes position 3.
            m_updates.insert(std::upper_bound(m_updates.begin(), m_updates.end(), update, before), update);
        }
        m_pendingUpdates.clear();
    }
    if (m_dirty) {
        auto dropTimers = [](std::vector<Timer*>& timers) {
            std::erase_if(timers, [](Timer* timer) {
                if (!timer->dead)
                    return false;
                delete timer;
                return true;
            });
        };
        dropTimers(m_timers);
        dropTimers(m_scriptTimers);
        std::erase_if(m_updates, [](UpdateEntry* update) {
            if (!update->dead)
                return false;
            delete update;
            return true;
        });
        m_dirty = false;
        m_deadCount = 0;
        // Comes last, because the dead timers and updates freed above still pointed at these
        // entries.
        m_retiredEntries.clear();
    }
}

} // namespace engine
