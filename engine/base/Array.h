#pragma once

#include "engine/base/Ref.h"

#include <climits>
#include <vector>

namespace engine {

// An ordered list of retained objects. Main thread, or under a lock its owner holds.
class Array : public Ref {
public:
    static constexpr unsigned kNotFound = UINT_MAX;

    Array() = default;
    ~Array() override;

    static Array* create();
    static Array* createWithCapacity(unsigned capacity);
    // A new array holding (and retaining) the objects of other, in order.
    static Array* createWithArray(const Array* other);
    bool init() { return true; }
    bool initWithCapacity(unsigned capacity);

    unsigned count() const { return static_cast<unsigned>(m_objects.size()); }
    bool empty() const { return m_objects.empty(); }
    unsigned capacity() const { return static_cast<unsigned>(m_objects.capacity()); }

    // Null when the index is out of range.
    Ref* objectAtIndex(unsigned index) const;
    Ref* firstObject() const { return m_objects.empty() ? nullptr : m_objects.front(); }
    Ref* lastObject() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    bool containsObject(const Ref* object) const;
    unsigned indexOfObject(const Ref* object) const;

    // Null objects are ignored.
    void addObject(Ref* object);
    void addObjectsFromArray(const Array* other);
    // An index past the end appends.
    void insertObject(Ref* object, unsigned index);
    // Removes the first occurrence and releases it.
    void removeObject(Ref* object);
    void removeObjectAtIndex(unsigned index);
    void removeLastObject();
    void removeAllObjects();
    void replaceObjectAtIndex(unsigned index, Ref* object);
    // Drops the first occurrence without releasing it: only for an owner whose object is
    // being destroyed (deleted directly) and must not be released again.
    void detachObject(const Ref* object);
    void exchangeObjectAtIndex(unsigned first, unsigned second);
    void reverseObjects();

    // Iteration yields Ref*; removing objects while iterating is not allowed.
    using const_iterator = std::vector<Ref*>::const_iterator;
    const_iterator begin() const { return m_objects.begin(); }
    const_iterator end() const { return m_objects.end(); }
    const std::vector<Ref*>& data() const { return m_objects; }

private:
    std::vector<Ref*> m_objects;
};

} // namespace engine
