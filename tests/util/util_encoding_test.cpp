/*
 * Checks the conversions between GB2312, UTF-8 and UTF-16LE, both as free functions and through
 * the string classes, with iconv called directly as the reference. The free functions return
 * buffers that the caller must release with delete[], which the two take helpers do while copying
 * the text out. Other tests cover what happens to input that cannot be converted, to null and
 * empty input, and to byte counts that cut the text short.
 */
#include "util/util_encoding.h"
#include "util/util_string16.h"
#include "util/util_string8.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <string>

namespace {

// iconv itself is the oracle: nullopt when it refuses the input.
std::optional<std::string> iconvOracle(const char* from, const char* to, const std::string& in)
{
    // iconv_open takes the target encoding first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Four bytes per input byte and eight more are ample for the conversions used here, so a
    // failure below means refused input and not a full buffer.
    std::string out(in.size() * 4 + 8, '\0');
    // iconv takes a non-const pointer to its input although it does not change the text.
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::nullopt;
    // outLeft counts the unused bytes, so the result is cut to what was written and keeps any zero
    // bytes of UTF-16.
    out.resize(out.size() - outLeft);
    return out;
}

// Copies a returned buffer and frees it. A null pointer becomes "<null>", so a test can tell it
// from an empty string.
std::string take(char* buffer)
{
    std::string s = buffer ? buffer : "<null>";
    delete[] buffer;
    return s;
}

// The 16-bit counterpart of take. It reads up to the first zero unit, and the buffer must not be
// null.
std::u16string takeWide(unsigned short* buffer)
{
    std::u16string s;
    for (unsigned short* p = buffer; *p; ++p)
        s += static_cast<char16_t>(*p);
    delete[] buffer;
    return s;
}

const char* const kChinese[] = {
    "\xe4\xb8\xad\xe6\x96\x87", // 中文
    "\xe7\xaf\xae\xe7\x90\x83\xe5\x9c\xba, court 3!", // 篮球场, court 3!
    "\xe3\x80\x80\xe3\x80\x81\xef\xbc\x8c\xe2\x91\xa0\xe3\x80\x8a", // full-width blank, 、，①《
    "plain ascii",
};

TEST(util_encoding, Gb2312RoundTripsAgreeWithIconv)
{
    for (const char* utf8 : kChinese) {
        auto expectedGb = iconvOracle("UTF-8", "GB2312", utf8);
        ASSERT_TRUE(expectedGb) << utf8;
        std::string gb = take(utf8ToGbk(utf8));
        EXPECT_EQ(gb, *expectedGb) << utf8;
        EXPECT_EQ(take(gbkToUtf8(gb.c_str())), utf8);

        // Through UTF-16LE both ways.
        auto expectedWide = iconvOracle("UTF-8", "UTF-16LE", utf8);
        ASSERT_TRUE(expectedWide);
        unsigned short* wide = utf8ToUnicode(utf8);
        // Comparing raw bytes works because the units are stored low byte first on a little-endian
        // machine, as in UTF-16LE.
        ASSERT_EQ(std::memcmp(wide, expectedWide->data(), expectedWide->size()), 0);
        // The reference size is in bytes, the index in units: "plain ascii" takes 22 bytes, so its
        // terminator is wide[11].
        EXPECT_EQ(wide[expectedWide->size() / 2], 0);
        EXPECT_EQ(take(unicodeToUtf8(wide)), utf8);
        EXPECT_EQ(take(unicodeToGbk(wide)), *expectedGb);
        delete[] wide;

        // length goes in as the number of GB2312 bytes and comes back as the number of UTF-16
        // bytes: 11 becomes 22 for "plain ascii", while two Chinese characters take 4 either way.
        int length = static_cast<int>(gb.size());
        unsigned short* fromGb = gbkToUnicode(gb.c_str(), length);
        EXPECT_EQ(length, static_cast<int>(expectedWide->size()));
        EXPECT_EQ(std::memcmp(fromGb, expectedWide->data(), expectedWide->size()), 0);
        delete[] fromGb;
    }
}

TEST(util_encoding, UnconvertibleInputComesBackUnchanged)
{
    // Not GB2312: a lone lead byte and bytes no table maps.
    const char* badGb[] = { ("\xff\xfe"
                             "A"),
        "ab\xb0", "\x80\x80" };
    for (const char* bytes : badGb) {
        ASSERT_FALSE(iconvOracle("GB2312", "UTF-8", bytes)) << "the oracle must refuse it too";
        EXPECT_EQ(take(gbkToUtf8(bytes)), bytes);
        // gbkToUnicode widens one unit per byte instead.
        int length = static_cast<int>(std::strlen(bytes));
        // None of the inputs contains a zero byte, so takeWide cannot stop early.
        std::u16string widened = takeWide(gbkToUnicode(bytes, length));
        ASSERT_EQ(widened.size(), std::strlen(bytes));
        for (size_t i = 0; i < widened.size(); ++i)
            EXPECT_EQ(widened[i], static_cast<unsigned char>(bytes[i]));
        // Also after the fallback the length is in bytes, two per unit: the three bytes of
        // "ab\xb0" give 6.
        EXPECT_EQ(length, static_cast<int>(2 * widened.size()));
    }
    // Text GB2312 cannot write (the euro sign, an emoji) and broken UTF-8.
    const char* badUtf8[] = { "\xe2\x82\xac", "ok \xf0\x9f\x98\x80", "\xc3(" };
    for (const char* bytes : badUtf8)
        EXPECT_EQ(take(utf8ToGbk(bytes)), bytes);
    // convertString copies the input bytes when iconv refuses them.
    EXPECT_EQ(take(convertString("UTF-8", "UTF-16LE", "\xc3(")), "\xc3(");
    EXPECT_EQ(take(convertString("no-such-encoding", "UTF-8", "abc")), "abc");
    // A lone surrogate is no UTF-16: its two bytes come back as they were.
    const unsigned short lone[] = { 0xD800, 0 };
    // take would not do here: the first byte is zero and would end the string at once.
    char* raw = unicodeToUtf8(lone);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0xD8);
    delete[] raw;
}

TEST(util_encoding, EmptyAndNullInput)
{
    EXPECT_EQ(take(utf8ToGbk("")), "");
    EXPECT_EQ(take(gbkToUtf8("")), "");
    EXPECT_EQ(takeWide(utf8ToUnicode("")), u"");
    EXPECT_EQ(utf8ToGbk(nullptr), nullptr);
    EXPECT_EQ(gbkToUtf8(nullptr), nullptr);
    EXPECT_EQ(utf8ToUnicode(nullptr), nullptr);
    EXPECT_EQ(unicodeToUtf8(nullptr), nullptr);
    EXPECT_EQ(unicodeToGbk(nullptr), nullptr);
    // Starts away from zero, so that the reset on null input shows.
    int length = 5;
    EXPECT_EQ(gbkToUnicode(nullptr, length), nullptr);
    EXPECT_EQ(length, 0);
    // Zero means no bytes at all; it is a negative length that asks for the whole text.
    length = 0;
    EXPECT_EQ(takeWide(gbkToUnicode("abc", length)), u"");
    // The general form keeps its 4 x n + 2 zero bytes for an empty input.
    char* empty = convertString("UTF-8", "UTF-16LE", "");
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);
    delete[] empty;
}

TEST(util_encoding, GbkToUnicodeConvertsOnlyTheGivenBytes)
{
    std::string gb = take(utf8ToGbk("\xe4\xb8\xad\xe6\x96\x87"));
    ASSERT_EQ(gb.size(), 4u);
    // Two of the four bytes are one character, which is one unit and so again 2 bytes.
    int length = 2;
    EXPECT_EQ(takeWide(gbkToUnicode(gb.c_str(), length)), u"\u4e2d");
    EXPECT_EQ(length, 2);
    length = -1; // the whole text
    EXPECT_EQ(takeWide(gbkToUnicode(gb.c_str(), length)), u"\u4e2d\u6587");
    EXPECT_EQ(length, 4);
}

TEST(util_encoding, StringConversions)
{
    const char* utf8 = kChinese[1];
    std::string gb = take(utf8ToGbk(utf8));

    // These encoding numbers are all read as GB2312 by both string classes.
    const unsigned char gbFamily[] = { 2, 12, 14, 15, 16 };
    for (unsigned char encoding : gbFamily) {
        util_string8 s;
        EXPECT_TRUE(s.ConvertFrom(gb.c_str(), encoding)) << int(encoding);
        EXPECT_STREQ(s.c_str(), utf8);
        util_string16 w;
        EXPECT_TRUE(w.ConvertFrom(gb.c_str(), encoding));
        // 13 writes UTF-8 here, into a buffer the caller has to delete.
        char* back = w.ConvertTo(13);
        EXPECT_STREQ(back, utf8);
        delete[] back;
    }
    util_string8 s;
    // False means that nothing was converted, yet the string still takes over the bytes as they
    // are. With a third argument it takes only that many, so "abcdef" becomes "abc".
    EXPECT_FALSE(s.ConvertFrom(gb.c_str(), 13));
    EXPECT_EQ(s, gb.c_str());
    EXPECT_FALSE(s.ConvertFrom("abcdef", 0, 3));
    EXPECT_EQ(s, "abc");
    // The first n bytes only: one GB2312 character of two bytes.
    EXPECT_TRUE(s.ConvertFrom(gb.c_str(), 2, 2));
    EXPECT_EQ(s, "\xe7\xaf\xae");
    // Invalid GB2312 reads as Latin-1.
    EXPECT_TRUE(s.ConvertFrom("\xff"
                              "A",
        2));
    EXPECT_EQ(s,
        "\xc3\xbf"
        "A");
    // Null counts as an empty text and replaces the earlier contents.
    EXPECT_TRUE(s.ConvertFrom(nullptr, 2));
    EXPECT_EQ(s, "");

    // In place, both ways. Encoding 2 is not among the in-place ones.
    util_string8 inPlace(gb.c_str());
    // The refused call must leave the GB2312 bytes alone, since the next call converts the same
    // string.
    EXPECT_FALSE(inPlace.ConvertFrom(2));
    EXPECT_EQ(inPlace, gb.c_str());
    EXPECT_TRUE(inPlace.ConvertFrom(12));
    EXPECT_EQ(inPlace, utf8);
    // Undoes the conversion above, so the string ends with the bytes it began with.
    inPlace.ConvertToGB();
    EXPECT_EQ(inPlace, gb.c_str());
}

} // namespace
