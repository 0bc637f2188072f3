#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> s_nextObjectId { 1 };
RefDestroyHook s_destroyHook = nullptr;
}

void setRefDestroyHook(RefDestroyHook hook)
{
    s_destroyHook = hook;
}

Ref::Ref()
    : m_objectId(s_nextObjectId.fetch_add(1, std::memory_order_relaxed))
{
}

Ref::~Ref()
{
    if (m_luaId != 0 && s_destroyHook)
        s_destroyHook(this);
    if (m_watched) {
        // A watcher may unlink itself while being told; take the next link first.
        for (RefWatcher* watcher = RefWatcher::s_first; watcher;) {
            RefWatcher* next = watcher->m_next;
            watcher->refDestroyed(this);
            watcher = next;
        }
    }
}

// A plain pointer (trivially destructible) so that objects destroyed during static
// destruction still find a valid, possibly empty, list.
RefWatcher* RefWatcher::s_first = nullptr;

RefWatcher::RefWatcher()
{
    m_next = s_first;
    if (s_first)
        s_first->m_previous = this;
    s_first = this;
}

RefWatcher::~RefWatcher()
{
    if (m_previous)
        m_previous->m_next = m_next;
    else
        s_first = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

Ref* Ref::autorelease()
{
    PoolManager::instance().currentPool().addObject(this);
    return this;
}

} // namespace engine
