/*
 * Checks the C-style string helpers in their 8-bit and 16-bit forms: case mapping in place,
 * length, search and comparison. The 16-bit inputs are made from ASCII literals by a helper, so
 * one table of cases can serve both widths. Case folding touches ASCII letters only.
 */
#include "util/util_cstring.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Makes a zero-terminated 16-bit copy, one unit per byte. The cast keeps "\xe9" at 0x00E9; a
// signed char would widen to 0xFFE9.
std::vector<unsigned short> wide(const char* ascii)
{
    std::vector<unsigned short> out;
    for (const char* p = ascii; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    out.push_back(0);
    return out;
}

// Reduces a comparison result to -1, 0 or 1, so the tables depend on its sign and not on its size.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(util_cstring, CaseMappingInPlace)
{
    char text[] = "MiXed 123 z";
    EXPECT_EQ(strupr(text), text);
    EXPECT_STREQ(text, "MIXED 123 Z");
    EXPECT_STREQ(strlwr(text), "mixed 123 z");
    EXPECT_EQ(strupr(nullptr), nullptr);
    EXPECT_EQ(strlwr(nullptr), nullptr);

    // 0x101 has a capital form in Unicode, 0x100, so its staying unchanged shows that only ASCII
    // letters are mapped.
    unsigned short units[] = { 'a', 'B', 0x4E2D, 0x101, 'z', 0 };
    wcsupr(units);
    const unsigned short upper[] = { 'A', 'B', 0x4E2D, 0x101, 'Z', 0 };
    EXPECT_EQ(std::memcmp(units, upper, sizeof upper), 0);
    wcslwr(units);
    const unsigned short lower[] = { 'a', 'b', 0x4E2D, 0x101, 'z', 0 };
    EXPECT_EQ(std::memcmp(units, lower, sizeof lower), 0);
    EXPECT_EQ(wcsupr(nullptr), nullptr);
}

TEST(util_cstring, WideLengthCompareSearch)
{
    auto abc = wide("abcabc");
    auto ca = wide("ca");
    auto none = wide("cb");
    auto empty = wide("");
    EXPECT_EQ(gg_wcslen(abc.data()), 6u);
    EXPECT_EQ(gg_wcslen(nullptr), 0u);
    EXPECT_EQ(gg_wcschr(abc.data(), 'c'), abc.data() + 2);
    EXPECT_EQ(gg_wcschr(abc.data(), 'q'), nullptr);
    EXPECT_EQ(gg_wcsstr(abc.data(), ca.data()), abc.data() + 2);
    EXPECT_EQ(gg_wcsstr(abc.data(), none.data()), nullptr);
    // An empty needle matches at the start.
    EXPECT_EQ(gg_wcsstr(abc.data(), empty.data()), abc.data());

    // The bound n can hide a difference: "abc" and "abd" are equal for n = 2, and n = 0 makes any
    // two strings equal. "ab" sorts before "abc" because its terminating zero is compared with
    // 'c'.
    const struct {
        const char *a, *b;
        size_t n;
        int full, bounded;
    } cases[] = { { "abc", "abc", 3, 0, 0 }, { "abc", "abd", 2, -1, 0 }, { "abd", "abc", 3, 1, 1 },
        { "ab", "abc", 3, -1, -1 }, { "x", "y", 0, -1, 0 } };
    for (const auto& c : cases) {
        auto a = wide(c.a), b = wide(c.b);
        EXPECT_EQ(sign(gg_wcscmp(a.data(), b.data())), c.full) << c.a << " " << c.b;
        EXPECT_EQ(sign(gg_wcsncmp(a.data(), b.data(), c.n)), c.bounded) << c.a << " " << c.b;
    }
    // Units compare as unsigned 16-bit values.
    const unsigned short high[] = { 0xFFFF, 0 };
    EXPECT_GT(gg_wcscmp(high, abc.data()), 0);
}

TEST(util_cstring, CaseInsensitiveCompare)
{
    // The '[' case fixes the direction of folding: '[' is 91, below 'a' at 97 but above 'A' at 65,
    // so the expected -1 holds only when letters fold to lower case.
    const struct {
        const char *a, *b;
        size_t n;
        int full, bounded;
    } cases[] = {
        { "ABC", "abd", 2, -1, 0 }, { "Hello", "hELLO", 5, 0, 0 }, { "abc", "ab", 2, 1, 0 },
        { "[", "a", 1, -1, -1 }, // '[' sits between Z and a: folding happens before comparing
        { "x", "y", 0, -1, 0 }, { "\xe9", "\xc9", 1, 1, 1 }, // only A-Z fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(stricmp(c.a, c.b)), c.full) << c.a << " " << c.b;
        EXPECT_EQ(sign(strnicmp(c.a, c.b, c.n)), c.bounded) << c.a << " " << c.b;
        auto a = wide(c.a), b = wide(c.b);
        EXPECT_EQ(sign(wcsicmp(a.data(), b.data())), c.full) << c.a << " " << c.b;
        EXPECT_EQ(sign(wcsnicmp(a.data(), b.data(), c.n)), c.bounded) << c.a << " " << c.b;
    }
    // Here the exact value counts: the difference of the first folded characters that differ,
    // which is -1.
    EXPECT_EQ(stricmp("ABC", "abd"), 'c' - 'd');
    // A 16-bit unit beyond ASCII is compared as it is.
    const unsigned short a[] = { 0x0130, 0 };
    const unsigned short b[] = { 'i', 0 };
    EXPECT_GT(wcsicmp(a, b), 0);
}

} // namespace
