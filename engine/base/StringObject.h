/*
 * Wraps a std::string in a reference-counted object, with conversions that parse the text afresh
 * on each call and report no errors.
 */
#pragma once

#include "engine/base/Ref.h"

#include <cstdlib>
#include <string>

namespace engine {

// A string that can live in arrays and dictionaries (property-list strings arrive so).
class StringObject : public Ref {
public:
    explicit StringObject(std::string value = {})
        : m_value(std::move(value))
    {
    }

    static StringObject* create(const std::string& value)
    {
        auto* object = new StringObject(value);
        object->autorelease();
        return object;
    }

    const std::string& getString() const { return m_value; }
    const char* getCString() const { return m_value.c_str(); }
    unsigned length() const { return static_cast<unsigned>(m_value.size()); }
    void setString(const std::string& value) { m_value = value; }

    // Parsing stops at the first character that does not fit: "12px" gives 12 and "px" gives 0.
    int intValue() const { return static_cast<int>(std::strtol(m_value.c_str(), nullptr, 10)); }
    float floatValue() const { return std::strtof(m_value.c_str(), nullptr); }
    double doubleValue() const { return std::strtod(m_value.c_str(), nullptr); }
    // "true", "yes" and non-zero numbers are true.
    bool boolValue() const
    {
        // The words are matched with exact case. "Yes" is not listed, so it falls through to the
        // number test, parses as 0 and is false, while "0.5" is true.
        return m_value == "true" || m_value == "yes" || m_value == "YES" || doubleValue() != 0.0;
    }
    bool isEqual(const StringObject* other) const { return other && other->m_value == m_value; }

private:
    std::string m_value;
};

} // namespace engine
