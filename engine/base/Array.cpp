/*
 * Keeps an ordered list in which each slot owns one reference to its object. Adding retains,
 * removing releases, and reordering leaves the counts alone; detachObject() alone drops a slot
 * without a release. Removal takes the pointer out of the list before releasing it, because a
 * release can run a destructor that comes back to this array.
 */
#include "engine/base/Array.h"

#include <algorithm>

namespace engine {

Array::~Array()
{
    removeAllObjects();
}

Array* Array::create()
{
    auto* array = new Array();
    array->autorelease();
    return array;
}

Array* Array::createWithCapacity(unsigned capacity)
{
    auto* array = new Array();
    array->initWithCapacity(capacity);
    // The pool holds the creation reference, so a caller that keeps the array beyond the next
    // drain must retain it.
    array->autorelease();
    return array;
}

Array* Array::createWithArray(const Array* other)
{
    Array* array = create();
    array->addObjectsFromArray(other);
    return array;
}

bool Array::initWithCapacity(unsigned capacity)
{
    m_objects.reserve(capacity);
    return true;
}

Ref* Array::objectAtIndex(unsigned index) const
{
    return index < m_objects.size() ? m_objects[index] : nullptr;
}

bool Array::containsObject(const Ref* object) const
{
    return indexOfObject(object) != kNotFound;
}

unsigned Array::indexOfObject(const Ref* object) const
{
    // Compares pointers, not contents, in a linear scan that stops at the first match.
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    return it == m_objects.end() ? kNotFound : static_cast<unsigned>(it - m_objects.begin());
}

void Array::addObject(Ref* object)
{
    if (!object)
        return;
    // One reference per slot: an object added twice is retained twice and needs two removals.
    object->retain();
    m_objects.push_back(object);
}

void Array::addObjectsFromArray(const Array* other)
{
    if (!other)
        return;
    // Copy first: other may be this array.
    std::vector<Ref*> objects = other->m_objects;
    for (Ref* object : objects)
        addObject(object);
}

void Array::insertObject(Ref* object, unsigned index)
{
    if (!object)
        return;
    object->retain();
    if (index >= m_objects.size())
        m_objects.push_back(object);
    else
        m_objects.insert(m_objects.begin() + index, object);
}

void Array::removeObject(Ref* object)
{
    unsigned index = indexOfObject(object);
    if (index != kNotFound)
        removeObjectAtIndex(index);
}

void Array::removeObjectAtIndex(unsigned index)
{
    if (index >= m_objects.size())
        return;
    Ref* object = m_objects[index];
    // Unlink before releasing: the release may run destructors that look at this array.
    m_objects.erase(m_objects.begin() + index);
    object->release();
}

void Array::detachObject(const Ref* object)
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end())
        m_objects.erase(it);
}

void Array::removeLastObject()
{
    // The check keeps count() - 1 from wrapping round to UINT_MAX on an empty array.
    if (!m_objects.empty())
        removeObjectAtIndex(count() - 1);
}

void Array::removeAllObjects()
{
    std::vector<Ref*> objects;
    // The array is already empty while the releases run, so anything a destructor adds goes into
    // the fresh list and stays there.
    objects.swap(m_objects);
    for (Ref* object : objects)
        object->release();
}

void Array::replaceObjectAtIndex(unsigned index, Ref* object)
{
    if (!object || index >= m_objects.size())
        return;
    // Retaining first matters when the new object is the one already in the slot: its count goes
    // 1, 2, 1 and never touches zero.
    object->retain();
    Ref* old = m_objects[index];
    m_objects[index] = object;
    old->release();
}

void Array::exchangeObjectAtIndex(unsigned first, unsigned second)
{
    if (first < m_objects.size() && second < m_objects.size())
        std::swap(m_objects[first], m_objects[second]);
}

void Array::reverseObjects()
{
    std::reverse(m_objects.begin(), m_objects.end());
}

} // namespace engine
