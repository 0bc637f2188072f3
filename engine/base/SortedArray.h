#pragma once

#include "engine/base/Ref.h"

#include <climits>
#include <vector>

namespace engine {

// Objects that a SortedArray orders: an unsigned key the owner assigns (a table cell's
// index, say).
class SortableObject {
public:
    virtual ~SortableObject() = default;
    virtual void setObjectID(unsigned id) = 0;
    virtual unsigned getObjectID() const = 0;
};

// Retained objects in ascending object-ID order. An object must be both a Ref and a
// SortableObject. Equal IDs keep the order of insertion.
class SortedArray : public Ref {
public:
    static constexpr unsigned kNotFound = UINT_MAX;

    SortedArray() = default;
    ~SortedArray() override;
    static SortedArray* create();

    // Ignored when the object is not a Ref.
    void insertSortedObject(SortableObject* object);
    void removeSortedObject(SortableObject* object);
    // Null when no object has the ID.
    SortableObject* objectWithObjectID(unsigned id) const;
    unsigned indexOfSortedObject(const SortableObject* object) const;
    SortableObject* objectAtIndex(unsigned index) const;
    SortableObject* firstObject() const { return m_objects.empty() ? nullptr : m_objects.front(); }
    SortableObject* lastObject() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    unsigned count() const { return static_cast<unsigned>(m_objects.size()); }
    void removeObjectAtIndex(unsigned index);
    void removeAllObjects();

    using const_iterator = std::vector<SortableObject*>::const_iterator;
    const_iterator begin() const { return m_objects.begin(); }
    const_iterator end() const { return m_objects.end(); }

private:
    std::vector<SortableObject*> m_objects;
};

} // namespace engine
