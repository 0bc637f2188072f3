#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"

#include <atomic>
#include <cassert>

namespace engine {

namespace {
std::atomic<std::uint64_t> s_nextObjectId{1};
RefDestroyHook s_destroyHook = nullptr;
}

void setRefDestroyHook(RefDestroyHook hook) { s_destroyHook = hook; }

Ref::Ref() : m_objectId(s_nextObjectId.fetch_add(1, std::memory_order_relaxed)) {}

Ref::~Ref()
{
    if (m_luaId != 0 && s_destroyHook)
        s_destroyHook(this);
}

void Ref::retain()
{
    assert(m_referenceCount > 0);
    ++m_referenceCount;
}

void Ref::release()
{
    assert(m_referenceCount > 0);
    if (--m_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::instance().currentPool().addObject(this);
    return this;
}

} // namespace engine
