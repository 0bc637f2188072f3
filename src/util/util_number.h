#pragma once

#include <cstddef>

// Number parsing and formatting shared by the 8-bit and 16-bit strings.
namespace util_number {

// The library's integer scan: see util_string8::ToInt. Stops at a zero unit or after
// len units.
template <class C> int parseInt(const C* text, size_t len, int base, bool percent)
{
    unsigned v = 0; // unsigned so that long digit runs wrap instead of overflowing
    bool digitSeen = false;
    bool negative = false;
    unsigned b = static_cast<unsigned>(base);
    for (size_t i = 0; i < len; ++i) {
        unsigned c = static_cast<unsigned>(text[i]);
        if (sizeof(C) == 1)
            c &= 0xFF;
        if (c == 0)
            break;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c >= '0' && c <= '9') {
            v = v * b + (c - '0');
            // A leading zero before an x must not count as a digit.
            if (i != 0)
                digitSeen = true;
        } else if (c == 'x') {
            if (digitSeen)
                break;
            b = 16;
        } else if (b == 16 && c >= 'a' && c <= 'f') {
            v = v * 16 + (c - 'a' + 10);
            digitSeen = true;
        } else if (c == '-') {
            if (digitSeen)
                break;
            negative = true;
        } else if (c == '%' && percent) {
            if (digitSeen)
                return static_cast<int>(0u - v);
            negative = true;
        } else if (c == '.') {
            break;
        } else if (digitSeen) {
            break;
        }
    }
    return static_cast<int>(negative ? 0u - v : v);
}

template <class C> bool isHexDigit(C c)
{
    unsigned u = static_cast<unsigned>(c);
    if (sizeof(C) == 1)
        u &= 0xFF;
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

template <class C> bool isNum(const C* text, size_t len)
{
    if (len == 0)
        return false;
    if (len >= 2 && (text[1] == 'x' || text[1] == 'X')) {
        for (size_t i = 2; i < len; ++i)
            if (!isHexDigit(text[i]))
                return false;
        return true;
    }
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    for (; i < len; ++i) {
        C c = text[i];
        if ((c >= '0' && c <= '9') || c == '.')
            continue;
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
            if (i + 1 < len && (text[i + 1] == '+' || text[i + 1] == '-'))
                ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Writes the integer text into buffer: "0x" and lower-case digits of the value as an
// unsigned 32-bit number, or the signed 32-bit decimal. Returns the length.
int formatInt(char* buffer, unsigned long value, bool hex);

// Writes the library's 15-digit form of value (at most 23 bytes and a terminator).
// Returns the length.
int formatDouble(char* buffer, double value);

} // namespace util_number
