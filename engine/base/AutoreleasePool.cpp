#include "engine/base/AutoreleasePool.h"

#include "engine/base/Ref.h"

#include <algorithm>

namespace engine {

AutoreleasePool::AutoreleasePool()
{
    m_objects.reserve(256);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
}

void AutoreleasePool::addObject(Ref* object)
{
    m_objects.push_back(object);
}

void AutoreleasePool::clear()
{
    std::vector<Ref*> releasing;
    releasing.swap(m_objects);
    for (Ref* object : releasing)
        object->release();
    // Keep the capacity for the next frame once the swap is undone.
    if (m_objects.empty()) {
        releasing.clear();
        m_objects.swap(releasing);
    }
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// The manager and the frame pool are never destroyed: draining at process exit would
// release objects after the static caches they unregister from are gone, and objects
// autoreleased during static destruction still need a pool.
PoolManager& PoolManager::instance()
{
    static PoolManager* s_manager = new PoolManager();
    return *s_manager;
}

PoolManager::PoolManager()
{
    m_stack.push_back(new AutoreleasePool());
}

AutoreleasePool& PoolManager::currentPool()
{
    return *m_stack.back();
}

void PoolManager::push(AutoreleasePool* pool)
{
    m_stack.push_back(pool);
}

void PoolManager::pop()
{
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

} // namespace engine
