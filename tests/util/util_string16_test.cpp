/*
 * Checks the 16-bit string: decoding of UTF-8, slicing, searching, comparing, and reading and
 * writing numbers. Literals go in through u() and results come out through units(), so one
 * comparison covers both length and content. Within a test the same string is often edited step by
 * step, so later expectations rest on the earlier calls.
 */
#include "util/util_string16.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::u16string units(const util_string16& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.c_str()), static_cast<size_t>(s.GetLength()));
}

// char16_t and unsigned short are distinct types in C++, so a u"" literal does not convert by
// itself.
const unsigned short* u(const char16_t* text)
{
    return reinterpret_cast<const unsigned short*>(text);
}

TEST(util_string16, Utf8Decoding)
{
    const struct {
        const char* utf8;
        std::u16string expected;
    } cases[] = {
        { "abc", u"abc" },
        { "\xe4\xb8\xad\xc3\xa9", u"\u4e2d\u00e9" },
        { "\xf0\x9f\x98\x80", u"\U0001F600" }, // a surrogate pair
        { "\xff"
          "a",
            u"\u00ff"
            "a" }, // a stray byte stands for itself
        { "\xe4\xb8", u"\u00e4\u00b8" }, // a cut sequence too
        { "\xc0\xaf", u"\u00c0\u00af" }, // and an overlong one
        { "", u"" },
    };
    for (const auto& c : cases) {
        util_string16 s;
        s = c.utf8;
        EXPECT_EQ(units(s), c.expected) << c.utf8;
        unsigned short buffer[16];
        // The returned count leaves out the terminator: the surrogate pair counts as 2.
        EXPECT_EQ(util_string16::UTF8ToUCS(c.utf8, buffer, 16), static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.expected);
    }
    // The caller's buffer is never overrun.
    unsigned short small[3] = { 9, 9, 9 };
    // The size of 3 includes the terminator, so only "ab" fits. The 9s show that the zero was
    // really written.
    EXPECT_EQ(util_string16::UTF8ToUCS("abcdef", small, 3), 2);
    EXPECT_EQ(small[2], 0);
}

TEST(util_string16, EditingAndSearch)
{
    util_string16 s(u(u"hello"));
    util_string16 out;
    s.Mid(out, 2, 0);
    EXPECT_EQ(units(out), u"llo");
    // 3 + 5 runs past the length of 5, which gives an empty result instead of a clipped "lo".
    // Right, by contrast, clips 99 to the whole text.
    s.Mid(out, 3, 5);
    EXPECT_EQ(units(out), u"");
    s.Right(out, 2);
    EXPECT_EQ(units(out), u"lo");
    s.Right(out, 99);
    EXPECT_EQ(units(out), u"hello");
    EXPECT_EQ(s.Find(u(u"lo"), 10), -1);
    EXPECT_EQ(s.Find(static_cast<const unsigned short*>(nullptr)), 0);
    EXPECT_EQ(s.Find(u(u"lo")), 3);
    EXPECT_EQ(s.Find('l', 3), 3);
    EXPECT_EQ(s.Find('z'), -1);
    s += u(u" w\u4e2d");
    EXPECT_EQ(units(s), u"hello w\u4e2d");
    EXPECT_EQ(s.Compare(u(u"HELLO W\u4e2d"), true), 0);
    EXPECT_NE(s.Compare(u(u"HELLO W\u4e2d"), false), 0);
    EXPECT_EQ(s.Compare(u(u"help"), false, 3), 0);
    EXPECT_EQ(s.Compare(nullptr), 1);
    EXPECT_LT(util_string16::Compare(u(u"a"), u(u"b")), 0);
    s.MakeFirstUpper();
    EXPECT_EQ(units(s), u"Hello W\u4e2d");
}

TEST(util_string16, SetStringAndNumbers)
{
    util_string16 s;
    s.SetString(u(u"abcdef"), 2);
    EXPECT_EQ(units(s), u"ab");
    // Passing -1 makes the string the owner, so the buffer comes from new[] and is not deleted
    // here.
    unsigned short* owned = new unsigned short[3] { 'o', 'k', 0 };
    s.SetString(owned, -1);
    EXPECT_EQ(units(s), u"ok");

    s = u(u"0x1F");
    EXPECT_EQ(s.ToInt(), 31);
    EXPECT_TRUE(s.IsNum());
    EXPECT_DOUBLE_EQ(s.ToFloat(), 31.0);
    s = u(u"-2.5e1");
    EXPECT_DOUBLE_EQ(s.ToFloat(), -25.0);
    EXPECT_TRUE(s.IsNum());
    s = u(u"50%");
    // With the flag set a percentage comes back negated, which tells "50%" from a plain 50.
    EXPECT_EQ(s.ToInt(10, true), -50);
    s.FromInt(-255, false);
    EXPECT_EQ(units(s), u"-255");
    s.FromInt(255, true);
    EXPECT_EQ(units(s), u"0xff");
    EXPECT_EQ(s.ConvertTo(2), nullptr);
    EXPECT_EQ(util_string16().ConvertTo(13), nullptr);
}

} // namespace
