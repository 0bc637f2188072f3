#pragma once

#include "engine/base/Ref.h"

#include <cstdlib>
#include <type_traits>

// Keeps an int or a bool in memory only XOR-ed with a mask that is drawn afresh at every
// store, so a memory scanner never finds the plain number in the object. Scripts use it
// as DynamicValueInt and DynamicValueBool. Main thread only (lrand48 is shared state).
template <class T> class EncryptValue : public engine::Ref {
public:
    EncryptValue() = default;

    // A new auto-released object holding value.
    static EncryptValue* create(T value)
    {
        auto* object = new EncryptValue();
        object->setValue(value);
        object->autorelease();
        return object;
    }

    void setValue(T value)
    {
        // A zero mask would store the plain number; lrand48 gives one now and then (its
        // very first draw before any srand48, for one), so draw again.
        do {
            m_mask = int(lrand48());
        } while (m_mask == 0);
        m_masked = toInt(value) ^ m_mask;
    }

    T getValue() const { return fromInt(m_masked ^ m_mask); }

    // The stored form, for inspection; never the plain value once a value was stored.
    int maskedValue() const { return m_masked; }

private:
    static int toInt(T value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? 1 : 0;
        else
            return int(value);
    }
    static T fromInt(int value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value != 0;
        else
            return T(value);
    }

    int m_masked = 0;
    int m_mask = 0;
};

using DynamicValueInt = EncryptValue<int>;
using DynamicValueBool = EncryptValue<bool>;

extern template class EncryptValue<int>;
extern template class EncryptValue<bool>;
