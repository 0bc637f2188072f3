#pragma once

#include <cstdint>

namespace engine {

// Base of every engine object. A new object has count 1; retain adds one, release
// subtracts one and deletes at zero; autorelease defers one release to the end of the
// current frame. Objects may also be deleted directly (script delete, collectors), which
// is why the destructor is public and virtual.
class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();

    unsigned getReferenceCount() const { return m_referenceCount; }

    // Unique for the life of the process, never reused, so a stale script handle to a
    // destroyed object can be told apart from a new object at the same address.
    std::uint64_t getObjectId() const { return m_objectId; }

    // Lua handler id of the userdata that stands for this object, 0 when none; owned by
    // the script engine's object registry.
    int m_luaId = 0;

private:
    unsigned m_referenceCount = 1;
    std::uint64_t m_objectId;
};

// Called with every Ref as it is destroyed; the script engine uses it to invalidate
// userdata that still point at the object. Main thread only.
using RefDestroyHook = void (*)(Ref*);
void setRefDestroyHook(RefDestroyHook hook);

// Helper for the two-phase create/init convention.
template <class T, class... Args>
T* createAndInit(bool (T::*init)(Args...), Args... args)
{
    T* object = new T();
    if ((object->*init)(args...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace engine
