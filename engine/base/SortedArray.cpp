/*
 * Keeps retained objects in a vector ordered by ID and finds them by binary search. Insertion
 * takes one reference for the stored entry, and the removal paths drop it once the vector no
 * longer holds the object. The place is settled at insertion, so an object's ID must not change
 * while it is stored, or the searches can miss it.
 */
#include "engine/base/SortedArray.h"

#include <algorithm>

namespace engine {

namespace {
Ref* asRef(const SortableObject* object)
{
    // SortableObject does not derive from Ref, so this is a cross-cast that needs the runtime
    // type. Null in gives null out.
    return dynamic_cast<Ref*>(const_cast<SortableObject*>(object));
}

bool byId(const SortableObject* a, unsigned id)
{
    return a->getObjectID() < id;
}
}

SortedArray::~SortedArray()
{
    removeAllObjects();
}

SortedArray* SortedArray::create()
{
    auto* array = new SortedArray();
    array->autorelease();
    return array;
}

void SortedArray::insertSortedObject(SortableObject* object)
{
    Ref* ref = asRef(object);
    if (!ref)
        return;
    ref->retain();
    unsigned id = object->getObjectID();
    // upper_bound lands past equal IDs: adding 5 to 2, 5, 5, 7 inserts at index 3.
    auto it = std::upper_bound(m_objects.begin(), m_objects.end(), id,
        [](unsigned key, const SortableObject* other) { return key < other->getObjectID(); });
    m_objects.insert(it, object);
}

unsigned SortedArray::indexOfSortedObject(const SortableObject* object) const
{
    if (!object)
        return kNotFound;
    auto it = std::lower_bound(m_objects.begin(), m_objects.end(), object->getObjectID(), byId);
    // Several objects may share an ID, so the run of equal IDs is walked until the pointer itself
    // matches.
    for (; it != m_objects.end() && (*it)->getObjectID() == object->getObjectID(); ++it)
        if (*it == object)
            return static_cast<unsigned>(it - m_objects.begin());
    return kNotFound;
}

void SortedArray::removeSortedObject(SortableObject* object)
{
    unsigned index = indexOfSortedObject(object);
    if (index != kNotFound)
        removeObjectAtIndex(index);
}

SortableObject* SortedArray::objectWithObjectID(unsigned id) const
{
    auto it = std::lower_bound(m_objects.begin(), m_objects.end(), id, byId);
    return it != m_objects.end() && (*it)->getObjectID() == id ? *it : nullptr;
}

SortableObject* SortedArray::objectAtIndex(unsigned index) const
{
    return index < m_objects.size() ? m_objects[index] : nullptr;
}

void SortedArray::removeObjectAtIndex(unsigned index)
{
    if (index >= m_objects.size())
        return;
    SortableObject* object = m_objects[index];
    // Erased before the release, which may destroy the object and run code that looks at this
    // array.
    m_objects.erase(m_objects.begin() + index);
    asRef(object)->release();
}

void SortedArray::removeAllObjects()
{
    std::vector<SortableObject*> objects;
    // Emptied first, so code run by a release sees an empty array and not half-released entries.
    objects.swap(m_objects);
    for (SortableObject* object : objects)
        asRef(object)->release();
}

} // namespace engine
