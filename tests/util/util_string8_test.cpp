/*
 * Pins down the byte string case by case: copying and taking over buffers, growth, UTF-8 encoding,
 * slicing, searching, comparing, trimming, and conversion to and from numbers. Many tests walk a
 * table of inputs and expected results and stream the input into the message, so a failure names
 * its row. Content is compared through text(), which goes by the stored length; where the
 * terminator matters, it is read separately.
 */
#include "util/util_string8.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string text(const util_string8& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

TEST(util_string8, NewStringIsEmptyWithCapacityFour)
{
    util_string8 s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.GetCapacity(), 4u);
}

TEST(util_string8, AssignmentAndSetString)
{
    util_string8 s("hello");
    EXPECT_EQ(text(s), "hello");
    // The cast picks the overload: assignment also accepts const unsigned short*, so a bare
    // nullptr would be ambiguous.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(text(s), "");

    s.SetString("abcdef", 3);
    EXPECT_EQ(text(s), "abc");
    // The count is an upper limit, so 100 stops at the end of the text. A count of 0 means the
    // whole text, not an empty one.
    s.SetString("abcdef", 100);
    EXPECT_EQ(text(s), "abcdef");
    s.SetString("abcdef", 0);
    EXPECT_EQ(text(s), "abcdef");
    // Only -1 hands over ownership. Another negative count copies the whole text, as it must here,
    // since a literal cannot be freed.
    s.SetString("xy", -2);
    EXPECT_EQ(text(s), "xy");
    s.SetString(nullptr, 2);
    EXPECT_EQ(text(s), "");

    // -1 hands the buffer over: the string frees it (the sanitizer build checks that).
    char* owned = new char[6];
    std::strcpy(owned, "taken");
    s.SetString(owned, -1);
    EXPECT_EQ(text(s), "taken");
    // The string gets no buffer size, so the capacity comes from the text: 5 bytes plus the
    // terminator.
    EXPECT_EQ(s.GetCapacity(), 6u);
}

TEST(util_string8, SelfAssignmentAndAppendingItself)
{
    util_string8 s("abc");
    // The source lies inside the string's own buffer, so that buffer must stay readable until the
    // bytes are copied.
    s = s.c_str() + 1;
    EXPECT_EQ(text(s), "bc");
    // Each pass doubles the text, so 2 bytes become 2 * 64 after six. Growth may replace the
    // buffer while it is also the source of the append.
    for (int i = 0; i < 6; ++i)
        s += s.c_str();
    EXPECT_EQ(s.GetLength(), 2 * 64);
    EXPECT_EQ(text(s).substr(0, 6), "bcbcbc");
}

TEST(util_string8, AppendForms)
{
    util_string8 s;
    s += 'a';
    s += "bc";
    s += static_cast<const char*>(nullptr);
    // An int is appended as decimal digits, not as a single byte.
    s += -42;
    s.AddString("xyz", 2);
    // As in SetString, 0 takes the whole text; the null in the next call adds nothing.
    s.AddString("!?", 0);
    s.AddString(nullptr, 3);
    EXPECT_EQ(text(s), "abc-42xy!?");

    // AddString of n bytes copies them as they are, zero bytes included.
    util_string8 b;
    b.AddString("a\0b", 3);
    EXPECT_EQ(b.GetLength(), 3);
    // Comparing 4 bytes takes in the terminator behind the three that were added.
    EXPECT_EQ(std::memcmp(b.c_str(), "a\0b", 4), 0);
}

TEST(util_string8, OneByteAppendsFollowTheGrowthRule)
{
    util_string8 s;
    // Sizes count the terminator: the 4th byte needs size 5, which grows to 5 + 16.
    const struct {
        int length;
        unsigned long capacity;
    } steps[] = { { 3, 4 }, { 4, 21 }, { 20, 21 }, { 21, 38 }, { 100, 109 } };
    int written = 0;
    for (const auto& step : steps) {
        // The count carries over between rows, so one string grows byte by byte through the whole
        // table.
        while (written < step.length) {
            s += static_cast<char>('a' + written % 26);
            ++written;
        }
        EXPECT_EQ(s.GetCapacity(), step.capacity) << "length " << step.length;
        EXPECT_EQ(s.GetLength(), step.length);
        EXPECT_EQ(s.c_str()[step.length], 0);
    }
}

TEST(util_string8, AddWCharEncodesUtf8)
{
    struct Case {
        unsigned short unit;
        const char* bytes;
    };
    // The rows sit on the borders between one, two and three bytes: 0x7F and 0x80, 0x7FF and
    // 0x800. 0x4E2D splits into 4, 0x38 and 0x2D, which gives E4 B8 AD.
    const Case cases[] = { { 0x41, "A" }, { 0x7F, "\x7f" }, { 0x80, "\xC2\x80" }, { 0x7FF, "\xDF\xBF" },
        { 0x800, "\xE0\xA0\x80" }, { 0x4E2D, "\xE4\xB8\xAD" }, { 0xFFFF, "\xEF\xBF\xBF" } };
    for (const Case& c : cases) {
        util_string8 s;
        s.AddWChar(c.unit);
        EXPECT_EQ(text(s), c.bytes) << std::hex << c.unit;
    }
    const unsigned short wide[] = { 0x4E2D, 'a', 0x6587, 0 };
    util_string8 s;
    s = wide;
    EXPECT_EQ(text(s),
        "\xE4\xB8\xAD"
        "a"
        "\xE6\x96\x87");
    // Assigning wide text leaves no spare room: 3 + 1 + 3 bytes and the terminator make 8.
    EXPECT_EQ(s.GetCapacity(), static_cast<unsigned long>(s.GetLength() + 1));
    s = static_cast<const unsigned short*>(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(util_string8, MidRightSubstrDelete)
{
    util_string8 hello("hello");
    // The old content shows that an empty result really clears the target.
    util_string8 out("junk");
    struct MidCase {
        int pos, n;
        const char* result;
    };
    // A count of 0 means the rest, and a range past the end gives nothing: (1, 5) would end at 6
    // in a text of 5. In the last row pos + n does not fit an int, and the result must still be
    // empty.
    const MidCase mids[] = { { 2, 0, "llo" }, { 3, 5, "" }, { 0, 5, "hello" }, { 1, 5, "" }, { 0, 4, "hell" },
        { 1, 3, "ell" }, { 5, 0, "" }, { 6, 0, "" }, { -1, 2, "" }, { 2, -1, "" }, { 0x7fffffff, 1, "" } };
    for (const MidCase& c : mids) {
        hello.Mid(out, c.pos, c.n);
        EXPECT_EQ(text(out), c.result) << c.pos << "," << c.n;
    }
    // Right clips a count that is too large and treats a negative one as 0.
    const struct {
        int n;
        const char* result;
    } rights[] = { { 0, "" }, { 2, "lo" }, { 5, "hello" }, { 9, "hello" }, { -3, "" } };
    for (const auto& c : rights) {
        hello.Right(out, c.n);
        EXPECT_EQ(text(out), c.result) << c.n;
    }
    EXPECT_EQ(text(hello.substr(1, 3)), "ell");
    EXPECT_EQ(text(hello.substr(3, 50)), "lo");
    EXPECT_EQ(text(hello.substr(9, 2)), "");
    EXPECT_EQ(text(hello.substr(-1, 2)), "");

    // A position at the length or below 0 deletes nothing, while a count past the end deletes the
    // rest.
    const struct {
        int pos, n;
        const char* result;
    } deletes[] = { { 1, 2, "hlo" }, { 3, 99, "hel" }, { 0, 5, "" }, { 5, 1, "hello" }, { -2, 1, "hello" } };
    for (const auto& c : deletes) {
        util_string8 s("hello");
        s.Delete(c.pos, c.n);
        EXPECT_EQ(text(s), c.result) << c.pos << "," << c.n;
        EXPECT_EQ(s.c_str()[s.GetLength()], 0);
        // Appending after the delete proves that the stored length and the terminator moved
        // together: the new byte must land right behind the kept text.
        s += '!';
        EXPECT_EQ(text(s), std::string(c.result) + "!");
    }
}

TEST(util_string8, Find)
{
    util_string8 s("hello");
    // A start past the end fails, while a null or empty needle is found at 0.
    EXPECT_EQ(s.Find("lo", 10), -1);
    EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(s.Find("l"), 2);
    EXPECT_EQ(s.Find("l", 3), 3);
    EXPECT_EQ(s.Find("lo", 0), 3);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('h', 1), -1);
    EXPECT_EQ(s.Find('o', 5), -1);
    // A negative start counts as 0; it does not count back from the end.
    EXPECT_EQ(s.Find('e', -3), 1);
    // The terminator is not part of the searched text.
    EXPECT_EQ(s.Find('\0'), -1);
    EXPECT_EQ(util_string8().Find("a"), -1);
}

TEST(util_string8, CompareAndIndexOf)
{
    util_string8 s("Hello");
    // A null argument sorts before the text instead of being read.
    EXPECT_EQ(s.Compare(nullptr), 1);
    EXPECT_EQ(s.Compare("Hello"), 0);
    EXPECT_LT(s.Compare("hello"), 0);
    EXPECT_EQ(s.Compare("hello", true), 0);
    // The limit stops before the bytes that differ: the first three match when case is ignored,
    // the fourth is l against P.
    EXPECT_EQ(s.Compare("HELP", true, 3), 0);
    EXPECT_NE(s.Compare("HELP", true, 4), 0);
    EXPECT_EQ(s.Compare("Help", false, 3), 0);
    EXPECT_GT(s.Compare("Hell"), 0);

    // The null entry must be passed over without being read. The third argument of IndexOf is
    // returned when nothing matches. With 0 as the last argument the whole text must match; with 1
    // a shared first byte is enough, so "Hx" finds "Hello" at 2 before "Hat" at 3.
    const char* list[] = { "World", nullptr, "Hello", "Hat" };
    EXPECT_EQ(s.IndexOf(list, 4, -1, 0), 2);
    EXPECT_EQ(s.IndexOf(list, 4, -1, 1), 2);
    EXPECT_EQ(util_string8("Hx").IndexOf(list, 4, -7, 0), -7);
    EXPECT_EQ(util_string8("Hx").IndexOf(list, 4, -7, 1), 2);
    // Only the first two entries are searched, so the match at 2 is out of reach.
    EXPECT_EQ(s.IndexOf(list, 2, 99, 0), 99);
}

TEST(util_string8, TrimAndFirstUpper)
{
    // A trim byte of 0 stands for all bytes up to 32, any other for just itself. The 0x80 and 0xFF
    // row guards against reading bytes as signed. One literal is split because the a and b after
    // \x01 would be read as further hex digits.
    const struct {
        const char* in;
        char c;
        const char* right;
        const char* left;
    } cases[] = {
        { "ab \t\r\n", 0, "ab", "ab \t\r\n" },
        { " \x01"
          "ab",
            0,
            " \x01"
            "ab",
            "ab" },
        { "ab\x80\xff", 0, "ab\x80\xff", "ab\x80\xff" },
        { "xxabxx", 'x', "xxab", "abxx" },
        { "   ", 0, "", "" },
        { "", 0, "", "" },
    };
    for (const auto& c : cases) {
        util_string8 r(c.in), l(c.in);
        r.TrimRight(c.c);
        l.TrimLeft(c.c);
        EXPECT_EQ(text(r), c.right) << c.in;
        EXPECT_EQ(text(l), c.left) << c.in;
        EXPECT_EQ(r.c_str()[r.GetLength()], 0);
    }
    // A letter is raised when the byte before it is not a letter, so the r in "3rd" changes too.
    // The other letters keep their case.
    util_string8 title("hello wORLD 3rd x-ray_b");
    title.MakeFirstUpper();
    EXPECT_EQ(text(title), "Hello WORLD 3Rd X-Ray_B");
}

TEST(util_string8, IsNum)
{
    // The check goes by which bytes occur and where, not by whether the text is a complete number,
    // so "1e-" and "1.2.3" pass. A sign is accepted in front or after the exponent letter, but not
    // in "12-".
    const struct {
        const char* in;
        bool num;
    } cases[] = { { "-1.5e+3", true }, { "3d2", true }, { "0xFF", true }, { "1,000", false },
        { "0xG1", false }, { "", false }, { "+12", true }, { "12-", false }, { "1e-", true },
        { "abc", false }, { "zX1f", true }, { "0x", true }, { "1.2.3", true }, { " 1", false } };
    for (const auto& c : cases)
        EXPECT_EQ(util_string8(c.in).IsNum(), c.num) << c.in;
}

TEST(util_string8, ToInt)
{
    // An x before any decimal value has built up switches to base 16, so "0x1F" is 1 * 16 + 15; in
    // "12x0" it ends the number instead. Leading bytes that are not digits are skipped, as in
    // "abc12".
    const struct {
        const char* in;
        int base;
        bool percent;
        int value;
    } cases[] = {
        { "0x1F", 10, false, 31 },
        { "  -12abc", 10, false, -12 },
        { "12.9", 10, false, 12 },
        { "50%", 10, true, -50 },
        { "50%", 10, false, 50 },
        { "%50", 10, true, -50 },
        { "0x10", 10, false, 16 },
        { "x10", 10, false, 16 },
        { "12x0", 10, false, 12 },
        { "ff", 16, false, 255 },
        { "FF", 10, false, 0 },
        { "1-2", 10, false, -12 },
        { "12-3", 10, false, 12 },
        { "", 10, false, 0 },
        { "777", 8, false, 511 },
        { "abc12", 10, false, 12 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util_string8(c.in).ToInt(c.base, c.percent), c.value) << c.in;
        // The static form must agree on every row; its length of 0 means the whole text.
        EXPECT_EQ(util_string8::ToInt(c.in, 0, c.base, c.percent), c.value) << c.in;
    }
    EXPECT_EQ(util_string8::ToInt("123456", 3, 10, false), 123);
    EXPECT_EQ(util_string8::ToInt(nullptr, 3, 10, false), 0);
}

TEST(util_string8, ToFloat)
{
    // 0xFFFFFFFF must come out positive, so the hex value cannot pass through a signed 32-bit int.
    const struct {
        const char* in;
        double value;
    } cases[] = { { "", 0 }, { "1.5", 1.5 }, { "-2.25e2", -225 }, { "0x10", 16 },
        { "0xFFFFFFFF", 4294967295.0 }, { "1.X", 1.0 }, { "abc", 0 }, { " 7", 7 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(util_string8(c.in).ToFloat(), c.value) << c.in;
}

TEST(util_string8, FromInt)
{
    // Only the low 32 bits count: where long has 64 bits, 4294967295 reads as -1 in decimal, and
    // -1 in hex has eight digits.
    const struct {
        long value;
        bool hex;
        const char* text;
    } cases[] = { { 0, false, "0" }, { 0, true, "0x0" }, { 255, true, "0xff" }, { -1, true, "0xffffffff" },
        { -1, false, "-1" }, { 123456, false, "123456" }, { -2147483647 - 1, false, "-2147483648" },
        { 4294967295L, false, "-1" }, { 0xDEADBEEFL, true, "0xdeadbeef" } };
    for (const auto& c : cases) {
        // The old text shows that FromInt replaces the content instead of appending.
        util_string8 s("old");
        s.FromInt(static_cast<unsigned long>(c.value), c.hex);
        EXPECT_EQ(text(s), c.text) << c.value;
        char buffer[util_string8::kFormatBufferSize];
        util_string8::FormatV(buffer, static_cast<int>(c.value), c.hex);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(util_string8, FromFloatDrawsFifteenDigits)
{
    // At most fifteen significant digits are kept and trailing zeros dropped. The exponent form
    // starts at 1e15 and below 0.00001. It is chosen before rounding: 999999999999999.9 is under
    // 1e15, so it stays plain although it rounds up to a 1 with fifteen zeros.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 0, "0" },
        { 0.5, "0.5" },
        { 100, "100" },
        { 1e20, "1e20" },
        { -2.5, "-2.5" },
        { 1.0 / 3, "0.333333333333333" },
        { -2.0 / 3, "-0.666666666666667" },
        { 1e-7, "1e-7" },
        { 1.5e-6, "1.5e-6" },
        { 0.00001, "0.00001" },
        { 0.000123, "0.000123" },
        { 123.456, "123.456" },
        { 1e15, "1e15" },
        { 1e14, "100000000000000" },
        { 3.14159265358979, "3.14159265358979" },
        { 1234567890123456789.0, "1.23456789012346e18" },
        // Rounding carries through the nines into the spare digit.
        { 9.9999999999999999, "10" },
        { 0.9999999999999999, "1" },
        { 99.99999999999999, "100" },
        { 999999999999999.9, "1000000000000000" },
        { -0.09999999999999999, "-0.1" },
        // An exponent form that carries keeps one leading digit.
        { 9.999999999999997e20, "1e21" },
        { 9.999999999999997e-9, "1e-8" },
    };
    for (const auto& c : cases) {
        util_string8 s;
        s.FromFloat(c.value);
        EXPECT_EQ(text(s), c.text) << c.value;
        char buffer[util_string8::kFormatBufferSize];
        util_string8::FormatV(buffer, c.value);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(util_string8, FromFloatOfFloatsAndOddValues)
{
    util_string8 s;
    s.FromFloat(0.5f);
    EXPECT_EQ(text(s), "0.5");
    s.FromFloat(0.1f); // the float's own digits, widened to double
    EXPECT_EQ(text(s), "0.100000001490116");
    char buffer[util_string8::kFormatBufferSize];
    util_string8::FormatV(buffer, 2.5f);
    EXPECT_STREQ(buffer, "2.5");

    // Every text fits the documented buffer and stays a number.
    const double odd[] = { 5e-324, -1.7976931348623157e308, 2.2250738585072014e-308, -1.23456789e-100 };
    for (double v : odd) {
        s.FromFloat(v);
        // Staying strictly below the size leaves room for the terminator.
        EXPECT_LT(s.GetLength(), util_string8::kFormatBufferSize) << text(s);
        // The ratio measures relative error, so one tolerance serves values of very different
        // size.
        EXPECT_NEAR(std::strtod(s.c_str(), nullptr) / v, 1.0, 1e-13) << text(s);
    }
    s.FromFloat(std::numeric_limits<double>::infinity());
    EXPECT_EQ(text(s), "inf");
    // The sign of a NaN is dropped, while that of a number is kept.
    s.FromFloat(-std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(text(s), "nan");
}

TEST(util_string8, EqualityAndOrdering)
{
    EXPECT_TRUE(util_string8("abc") == "abc");
    EXPECT_FALSE(util_string8("abc") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(util_string8("ab") < util_string8("abc"));
    // Order goes by the first differing byte, not by length.
    EXPECT_FALSE(util_string8("b") < util_string8("abc"));
    EXPECT_TRUE(util_string8("x") != util_string8("y"));
}

TEST(util_string8, SetLengthKeepsAndZeroes)
{
    util_string8 s("abcdef");
    ASSERT_TRUE(s.SetLength(3));
    EXPECT_EQ(text(s), "abc");
    EXPECT_STREQ(s.c_str(), "abc");
    // Growing again must not bring back the old "de": the added bytes read as zero, and the sixth
    // byte compared is the terminator.
    ASSERT_TRUE(s.SetLength(5));
    EXPECT_EQ(std::string(s.c_str(), 6), std::string("abc\0\0\0", 6));
}

} // namespace
