#pragma once

// The index rules that util_string8 and util_string16 share, written once for any unit
// type. Each string keeps its own storage and its own text search; these functions only
// decide which units a Right, Mid or Find covers. Lengths and indices are in units, the
// length without the terminating zero.
#include <cstddef>
#include <cstring>

namespace util_stringRules {

// A run of units to copy out: count units from pos. Empty when count is negative, which
// the caller turns into an empty string without storage.
struct Range {
    int pos = 0;
    int count = -1;
    bool empty() const { return count < 0; }
};

// The last n units, all of them when n exceeds the length; nothing for n <= 0.
inline Range right(int length, int n)
{
    if (n <= 0)
        return {};
    if (n > length)
        n = length;
    return { length - n, n };
}

// n units from pos, the rest of the text when n is 0. size is the storage size counting
// the terminator (0 for a string that was never given storage): a range that would reach
// the terminator, or a negative pos or n, gives nothing.
inline Range mid(long size, int length, int pos, int n)
{
    if (pos < 0 || n < 0 || static_cast<long>(pos) + n >= size)
        return {};
    return { pos, n == 0 ? length - pos : n };
}

// The index of the first unit equal to unit at or after from (a negative from counts as
// 0), or -1. Zero units inside the text are searched like any other.
template <typename Unit> int findUnit(const Unit* text, int length, Unit unit, int from)
{
    if (from < 0)
        from = 0;
    if (from >= length)
        return -1;
    if constexpr (sizeof(Unit) == 1) { // bytes: the C library's search is the fast one
        const void* hit = std::memchr(
            text + from, static_cast<unsigned char>(unit), static_cast<std::size_t>(length - from));
        return hit ? static_cast<int>(static_cast<const Unit*>(hit) - text) : -1;
    } else {
        for (int i = from; i < length; ++i)
            if (text[i] == unit)
                return i;
        return -1;
    }
}

// The index of the first occurrence of needle at or after from, or -1; 0 for a null
// needle. search(haystack, needle) is the string's own zero-terminated search (so a zero
// unit inside the text ends the part searched), returning the match or null.
template <typename Unit, typename Search>
int findText(const Unit* text, int length, const Unit* needle, int from, Search search)
{
    if (!needle)
        return 0;
    if (from < 0)
        from = 0;
    if (from >= length)
        return -1;
    const Unit* hit = search(text + from, needle);
    return hit ? static_cast<int>(hit - text) : -1;
}

} // namespace util_stringRules
