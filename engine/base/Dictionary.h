#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>
#include <vector>

namespace engine {

// String-keyed map of retained objects; keys iterate in sorted order.
class Dictionary : public Ref {
public:
    Dictionary() = default;
    ~Dictionary() override;

    static Dictionary* create();
    bool init() { return true; }

    // Retains the object; a later object under the same key replaces (and releases) the
    // earlier one. Null objects are ignored.
    void setObject(Ref* object, const std::string& key);
    // Null when absent.
    Ref* objectForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    std::vector<std::string> allKeys() const;
    unsigned count() const { return static_cast<unsigned>(m_objects.size()); }

    using const_iterator = std::map<std::string, Ref*>::const_iterator;
    const_iterator begin() const { return m_objects.begin(); }
    const_iterator end() const { return m_objects.end(); }

private:
    std::map<std::string, Ref*> m_objects;
};

} // namespace engine
