/*
 * Maps case, searches and compares zero-terminated byte and 16-bit texts in plain loops over the
 * units. The four case-insensitive comparisons share compareFolded, which folds ASCII letters
 * itself and so ignores the locale, whereas the case mappers go through toupper and tolower and
 * follow it. The mappers and gg_wcslen accept null; the other functions expect real texts.
 */
#include "util/util_cstring.h"

#include <cctype>

namespace {

template <class C> unsigned foldAscii(C c)
{
    unsigned u = static_cast<unsigned>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// Stops at the first differing folded unit, at a shared terminator or, when bounded, after n
// units; unbounded calls ignore n. "Ab" against "aC" gives 98 - 99 = -1.
template <class C> int compareFolded(const C* a, const C* b, size_t n, bool bounded)
{
    for (size_t i = 0; !bounded || i < n; ++i) {
        unsigned x = foldAscii(a[i]);
        unsigned y = foldAscii(b[i]);
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

} // namespace

char* strupr(char* text)
{
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    if (text)
        for (char* p = text; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* strlwr(char* text)
{
    if (text)
        for (char* p = text; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

unsigned short* wcsupr(unsigned short* text)
{
    // Larger units are skipped, as toupper accepts only the values of an unsigned char and EOF.
    if (text)
        for (unsigned short* p = text; *p; ++p)
            if (*p <= 255)
                *p = static_cast<unsigned short>(std::toupper(*p));
    return text;
}

unsigned short* wcslwr(unsigned short* text)
{
    if (text)
        for (unsigned short* p = text; *p; ++p)
            if (*p <= 255)
                *p = static_cast<unsigned short>(std::tolower(*p));
    return text;
}

size_t gg_wcslen(const unsigned short* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

int gg_wcscmp(const unsigned short* a, const unsigned short* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int gg_wcsncmp(const unsigned short* a, const unsigned short* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

const unsigned short* gg_wcschr(const unsigned short* text, unsigned short unit)
{
    // The match is tested before the end, so searching for 0 returns the terminator's position.
    for (;; ++text) {
        if (*text == unit)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

const unsigned short* gg_wcsstr(const unsigned short* text, const unsigned short* pattern)
{
    if (!*pattern)
        return text;
    for (; *text; ++text) {
        // A terminator in text differs from the nonzero pattern unit, so the inner loop cannot run
        // past the end.
        size_t i = 0;
        while (pattern[i] && text[i] == pattern[i])
            ++i;
        if (!pattern[i])
            return text;
    }
    return nullptr;
}

int stricmp(const char* a, const char* b)
{
    return compareFolded(
        reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), 0, false);
}

int strnicmp(const char* a, const char* b, size_t n)
{
    return compareFolded(
        reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), n, true);
}

int wcsicmp(const unsigned short* a, const unsigned short* b)
{
    return compareFolded(a, b, 0, false);
}

int wcsnicmp(const unsigned short* a, const unsigned short* b, size_t n)
{
    return compareFolded(a, b, n, true);
}
