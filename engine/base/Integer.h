#pragma once

#include "engine/base/Ref.h"

namespace engine {

// An int that can live in arrays and dictionaries.
class Integer : public Ref {
public:
    explicit Integer(int value = 0)
        : m_value(value)
    {
    }

    static Integer* create(int value)
    {
        auto* object = new Integer(value);
        object->autorelease();
        return object;
    }

    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }

private:
    int m_value;
};

} // namespace engine
