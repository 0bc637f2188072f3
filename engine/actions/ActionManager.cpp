/*
 * Keeps one live entry per target, found through m_index and stepped in the order of m_entries.
 * During stepping no list shrinks: removed actions leave null slots, finished entries are marked
 * dead, and the references held on them go to m_deferredReleases. After the pass, compact() drops
 * the slots and entries, then releaseDeferred() gives up the references. An action's step can
 * therefore remove itself or its target while the loop still uses both.
 */
#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

ActionManager::~ActionManager()
{
    m_updating = true; // no compaction while the list is walked
    for (Entry* entry : m_entries)
        killEntry(*entry, false);
    m_updating = false;
    // The references are given up in compact() below, when m_entries and m_index are already
    // empty, so a target's destructor that calls back finds no entry.
    std::vector<Entry*> entries;
    entries.swap(m_entries);
    for (Entry* entry : entries)
        delete entry;
    m_dirty = false;
    compact();
}

ActionManager::Entry* ActionManager::findEntry(const Node* target) const
{
    // The key is the Ref address because refDestroyed() is handed a Ref, not a Node.
    auto it = m_index.find(static_cast<const Ref*>(target));
    return it == m_index.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    Entry* entry = findEntry(target);
    if (!entry) {
        // The paused argument counts only for a new entry; a target that already has actions keeps
        // its own state.
        entry = new Entry { target, {}, paused };
        target->retain();
        RefWatcher::watch(target);
        m_entries.push_back(entry);
        m_index[static_cast<const Ref*>(target)] = entry;
    }
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end())
        return;
    action->retain();
    // Listed before it starts, so code run by startWithTarget() can already find or remove the
    // action.
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAt(Entry& entry, std::size_t index, bool stop)
{
    Action* action = entry.actions[index];
    if (!action)
        return;
    // The slot is cleared before stop(), so a removal made from inside stop() does not find the
    // same action again.
    entry.actions[index] = nullptr;
    m_dirty = true;
    if (stop && entry.targetAlive)
        action->stop();
    // Never release in the middle of stepping: the action may be the one running.
    m_deferredReleases.push_back(action);
    if (std::all_of(entry.actions.begin(), entry.actions.end(), [](Action* a) { return !a; }))
        killEntry(entry, false);
    else if (!m_updating)
        releaseDeferred();
}

void ActionManager::killEntry(Entry& entry, bool stop)
{
    if (entry.dead)
        return;
    for (std::size_t i = 0; i < entry.actions.size(); ++i) {
        Action* action = entry.actions[i];
        if (!action)
            continue;
        entry.actions[i] = nullptr;
        if (stop && entry.targetAlive)
            action->stop();
        m_deferredReleases.push_back(action);
    }
    entry.dead = true;
    ++m_deadEntries;
    // Once out of the index, the target gets a fresh entry if an action is added later, even while
    // the dead one still sits in m_entries.
    m_index.erase(static_cast<const Ref*>(entry.target));
    // Gives back the reference taken in addAction(); a target already being destroyed must not be
    // released again.
    if (entry.targetAlive)
        m_deferredReleases.push_back(entry.target);
    m_dirty = true;
    // During stepping the clean-up is left to the end of update(). Otherwise, with 200 targets
    // stopped one by one, the 101st removal is the first to compact (202 > 200), leaving 99
    // entries.
    if (!m_updating) {
        // Erasing is linear in all targets; stopping many targets one by one (a scene
        // teardown) must not be quadratic.
        if (m_deadEntries > 64 && m_deadEntries * 2 > m_entries.size())
            compact();
        else
            releaseDeferred();
    }
}

void ActionManager::removeAllActions()
{
    // Stopping an action may run code that adds actions; those survive.
    bool wasUpdating = m_updating;
    m_updating = true;
    // Entries added by a stop() land at or beyond this count, so the loop does not reach them.
    std::size_t count = m_entries.size();
    for (std::size_t i = 0; i < count; ++i)
        killEntry(*m_entries[i], true);
    m_updating = wasUpdating;
    if (!m_updating)
        compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (Entry* entry = findEntry(target))
        killEntry(*entry, true);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    for (Entry* entry : m_entries) {
        if (entry->dead)
            continue;
        for (std::size_t i = 0; i < entry->actions.size(); ++i)
            if (entry->actions[i] == action) {
                // The return must follow at once: outside stepping, removeAt() may compact the
                // very lists being walked.
                removeAt(*entry, i, true);
                return;
            }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Entry* entry = findEntry(target);
    if (!entry)
        return;
    for (std::size_t i = 0; i < entry->actions.size(); ++i)
        if (entry->actions[i] && entry->actions[i]->getTag() == tag) {
            removeAt(*entry, i, true);
            return;
        }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    Entry* entry = findEntry(target);
    if (!entry)
        return nullptr;
    for (Action* action : entry->actions)
        if (action && action->getTag() == tag)
            return action;
    return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(const Node* target) const
{
    Entry* entry = findEntry(target);
    if (!entry)
        return 0;
    return static_cast<unsigned>(
        std::count_if(entry->actions.begin(), entry->actions.end(), [](Action* a) { return a != nullptr; }));
}

unsigned ActionManager::getTargetCount() const
{
    // m_entries may still hold dead entries, so the index is counted instead.
    return static_cast<unsigned>(m_index.size());
}

void ActionManager::pauseTarget(Node* target)
{
    if (Entry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Entry* entry = findEntry(target))
        entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const
{
    Entry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::refDestroyed(Ref* object)
{
    // Only reachable when the target was deleted directly (a running target is retained).
    auto it = m_index.find(object);
    if (it == m_index.end())
        return;
    Entry* entry = it->second;
    // Cleared first, so that killEntry() neither stops actions on the dying target nor releases
    // it.
    entry->targetAlive = false;
    killEntry(*entry, false);
}

void ActionManager::update(float dt)
{
    // A call made from inside an action's step is ignored.
    if (m_updating)
        return;
    m_updating = true;
    // Only what exists now is stepped; additions wait for the next frame.
    std::size_t entryCount = m_entries.size();
    // Indexes are used because an action may add entries, and growth of the vector would
    // invalidate iterators.
    for (std::size_t e = 0; e < entryCount; ++e) {
        Entry* entry = m_entries[e];
        if (entry->dead || entry->paused)
            continue;
        std::size_t actionCount = entry->actions.size();
        for (std::size_t i = 0; i < actionCount && !entry->dead; ++i) {
            Action* action = entry->actions[i];
            if (!action)
                continue;
            // The action stays valid even if its own step removes it, as its release waits for
            // compact().
            action->step(dt);
            // The step may have removed the action, the entry or the whole target.
            if (entry->dead || entry->actions[i] != action)
                continue;
            if (action->isDone())
                removeAt(*entry, i, true);
        }
    }
    m_updating = false;
    // The flag is down by now, so removals caused by the releases in here clean up after
    // themselves.
    compact();
}

void ActionManager::compact()
{
    if (m_dirty) {
        m_deadEntries = 0;
        std::erase_if(m_entries, [](Entry* entry) {
            if (entry->dead) {
                delete entry;
                return true;
            }
            std::erase(entry->actions, nullptr);
            return false;
        });
        m_dirty = false;
    }
    // Released last, when the lists are consistent again, because a destructor may call back into
    // the manager.
    releaseDeferred();
}

void ActionManager::releaseDeferred()
{
    // Releases may destroy targets whose destructors come back here; take the list first.
    while (!m_deferredReleases.empty()) {
        std::vector<Ref*> releases;
        releases.swap(m_deferredReleases);
        for (Ref* object : releases)
            object->release();
    }
}

} // namespace engine
