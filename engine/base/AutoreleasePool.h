#pragma once

#include <vector>

namespace engine {

class Ref;

// Holds one pending release per autorelease call. The director drains the frame pool
// once at the end of every frame.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every object added so far; objects autoreleased while draining land in
    // the pool again and are released by the next drain.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

// A stack of pools; the bottom pool is the frame pool and always exists.
class PoolManager {
public:
    static PoolManager& instance();

    AutoreleasePool& currentPool();
    void push(AutoreleasePool* pool);
    void pop();

private:
    PoolManager();
    std::vector<AutoreleasePool*> m_stack;
};

} // namespace engine
