/*
 * Maps strings to objects, with each entry owning one reference. Lookups hand out the stored
 * pointer without retaining it. Changes to the map are finished before the old object is released,
 * since its destructor may use this dictionary.
 */
#include "engine/base/Dictionary.h"

namespace engine {

Dictionary::~Dictionary()
{
    removeAllObjects();
}

Dictionary* Dictionary::create()
{
    auto* dictionary = new Dictionary();
    dictionary->autorelease();
    return dictionary;
}

void Dictionary::setObject(Ref* object, const std::string& key)
{
    if (!object)
        return;
    object->retain();
    // An existing key is left untouched and comes back as inserted == false, so one lookup serves
    // both cases. The earlier retain keeps an object alive when it replaces itself.
    auto [it, inserted] = m_objects.try_emplace(key, object);
    if (!inserted) {
        Ref* old = it->second;
        it->second = object;
        old->release();
    }
}

Ref* Dictionary::objectForKey(const std::string& key) const
{
    auto it = m_objects.find(key);
    return it == m_objects.end() ? nullptr : it->second;
}

void Dictionary::removeObjectForKey(const std::string& key)
{
    auto it = m_objects.find(key);
    if (it == m_objects.end())
        return;
    Ref* object = it->second;
    m_objects.erase(it);
    object->release();
}

void Dictionary::removeAllObjects()
{
    std::map<std::string, Ref*> objects;
    objects.swap(m_objects);
    for (auto& entry : objects)
        entry.second->release();
}

std::vector<std::string> Dictionary::allKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_objects.size());
    for (const auto& entry : m_objects)
        keys.push_back(entry.first);
    return keys;
}

} // namespace engine
