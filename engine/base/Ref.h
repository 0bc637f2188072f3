#pragma once

#include <cassert>
#include <utility>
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

    // Inline: every visit retains and releases each child it walks.
    void retain()
    {
        assert(m_referenceCount > 0);
        ++m_referenceCount;
    }
    void release()
    {
        assert(m_referenceCount > 0);
        if (--m_referenceCount == 0)
            delete this;
    }
    Ref* autorelease();

    unsigned getReferenceCount() const { return m_referenceCount; }

    // Per-frame update called by the scheduler for targets registered with
    // Scheduler::scheduleUpdateForTarget. Nodes override it; plain objects may too.
    virtual void update(float dt) { (void)dt; }

    // Unique for the life of the process, never reused, so a stale script handle to a
    // destroyed object can be told apart from a new object at the same address.
    std::uint64_t getObjectId() const { return m_objectId; }

    // Lua handler id of the userdata that stands for this object, 0 when none; owned by
    // the script engine's object registry.
    int m_luaId = 0;

    // Script ownership, kept by the script glue (engine/script/tolua/ToluaExt.h):
    // references scripts took (retain(), new()) and have not given back, and whether a
    // collected userdata (new_local, Class(...)) still holds the reference it was made
    // with. A script gives back only these, so it can never free what the engine holds.
    unsigned m_scriptRetains = 0;
    bool m_scriptCollects = false;

private:
    friend class RefWatcher;
    unsigned m_referenceCount = 1;
    std::uint64_t m_objectId;
    // Set once the object was handed to a service that keeps it unretained.
    bool m_watched = false;
};

// Engine services that keep unretained pointers (scheduler, action manager, touch
// dispatcher, notification centre) derive from this. An object passed to watch() tells
// every live watcher when it is destroyed, however it dies (release or direct delete),
// so no service is ever left with a dangling pointer. Main thread only.
class RefWatcher {
public:
    RefWatcher();
    virtual ~RefWatcher();
    RefWatcher(const RefWatcher&) = delete;
    RefWatcher& operator=(const RefWatcher&) = delete;

    // Called from the destroyed object's Ref destructor: its derived parts are gone,
    // so only the pointer value may be used.
    virtual void refDestroyed(Ref* object) = 0;

    static void watch(Ref* object)
    {
        if (object)
            object->m_watched = true;
    }

private:
    friend class Ref;
    static RefWatcher* s_first;
    RefWatcher* m_next = nullptr;
    RefWatcher* m_previous = nullptr;
};

// Called with every Ref as it is destroyed; the script engine uses it to invalidate
// userdata that still point at the object. Main thread only.
using RefDestroyHook = void (*)(Ref*);
void setRefDestroyHook(RefDestroyHook hook);

// Helper for the two-phase create/init convention. The arguments convert to the init
// function's parameters as in a call (a Size for a const Size&, a literal for a float).
template <class T, class... Params, class... Args>
T* createAndInit(bool (T::*init)(Params...), Args&&... args)
{
    T* object = new T();
    if ((object->*init)(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace engine
