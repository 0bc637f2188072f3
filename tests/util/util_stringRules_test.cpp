/*
 * Runs each case through the byte string and the 16-bit string and holds both to one expected
 * value, so a change to one that the other does not follow fails here. A case starts as plain
 * text, which Strings turns into one object of each kind; results come back through the two text
 * overloads as std::string and are compared there. The cases are ASCII, because the 16-bit units
 * are made from single chars and cut back to them.
 */
#include "util/util_string16.h"
#include "util/util_string8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The byte string and the 16-bit string take their Right, Mid and Find rules from one
// place: one table of cases, run through both, must give the same answers.
namespace {

std::string text(const util_string8& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

std::string text(const util_string16& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

std::vector<unsigned short> wide(const std::string& ascii)
{
    std::vector<unsigned short> units(ascii.begin(), ascii.end());
    units.push_back(0);
    return units;
}

struct Strings {
    explicit Strings(const std::string& ascii)
    {
        if (!ascii.empty()) { // an empty case keeps both strings without storage
            narrow = ascii.c_str();
            // The temporary vector is gone after this statement, so its pointer may be used only
            // within it.
            broad = wide(ascii).data();
        }
    }
    util_string8 narrow;
    util_string16 broad;
};

TEST(util_stringRules, RightAndMidCoverTheSameUnitsInBothStrings)
{
    struct Case {
        const char* text;
        int pos; // -1000: a Right case
        int n;
        const char* expected;
    };
    // Right clips a count that is too large (99 gives all of basket), while Mid gives nothing:
    // from 3 there are three units, so 3 gives ket and 4 gives an empty string.
    const Case cases[] = {
        { "basket", -1000, 2, "et" },
        { "basket", -1000, 99, "basket" },
        { "basket", -1000, 0, "" },
        { "basket", -1000, -3, "" },
        { "", -1000, 2, "" },
        { "basket", 2, 0, "sket" }, // 0: the rest
        { "basket", 1, 3, "ask" },
        { "basket", 3, 3, "ket" },
        { "basket", 3, 4, "" }, // would run past the terminator
        { "basket", 3, 2, "ke" },
        { "basket", -1, 2, "" },
        { "basket", 2, -1, "" },
        { "basket", 6, 0, "" },
        { "basket", 7, 0, "" },
        { "", 0, 0, "" },
    };
    for (const Case& c : cases) {
        Strings s(c.text);
        // Both outputs start filled, so an expected empty result proves that the call cleared
        // them, not that it did nothing.
        util_string8 narrowOut("stale");
        util_string16 broadOut(wide("stale").data());
        if (c.pos == -1000) {
            s.narrow.Right(narrowOut, c.n);
            s.broad.Right(broadOut, c.n);
        } else {
            s.narrow.Mid(narrowOut, c.pos, c.n);
            s.broad.Mid(broadOut, c.pos, c.n);
        }
        SCOPED_TRACE(std::string(c.text) + " pos " + std::to_string(c.pos) + " n " + std::to_string(c.n));
        EXPECT_EQ(text(narrowOut), c.expected);
        EXPECT_EQ(text(broadOut), c.expected);
    }
}

TEST(util_stringRules, FindGivesTheSameIndicesInBothStrings)
{
    struct Case {
        const char* text;
        const char* needle; // one character: the unit search as well
        int from;
        int expected;
    };
    const Case cases[] = {
        { "hello", "l", 0, 2 },
        { "hello", "l", 3, 3 },
        { "hello", "l", 4, -1 },
        { "hello", "lo", 0, 3 },
        { "hello", "lo", -5, 3 }, // a negative start counts as 0
        { "hello", "lo", 10, -1 },
        { "hello", "h", 5, -1 },
        { "hello", "z", 0, -1 },
        { "hello", "", 1, 1 }, // the empty text is found where the search starts
        { "", "a", 0, -1 },
    };
    for (const Case& c : cases) {
        Strings s(c.text);
        const std::vector<unsigned short> needle = wide(c.needle);
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " from " + std::to_string(c.from));
        EXPECT_EQ(s.narrow.Find(c.needle, c.from), c.expected);
        EXPECT_EQ(s.broad.Find(needle.data(), c.from), c.expected);
        if (std::string(c.needle).size() == 1) {
            EXPECT_EQ(s.narrow.Find(c.needle[0], c.from), c.expected);
            EXPECT_EQ(s.broad.Find(needle[0], c.from), c.expected);
        }
    }
    // A null text is "found" at 0 by both.
    Strings s("hello");
    // Start 3 plays no part here, unlike with the empty text, which is found at the start itself.
    EXPECT_EQ(s.narrow.Find(static_cast<const char*>(nullptr), 3), 0);
    EXPECT_EQ(s.broad.Find(static_cast<const unsigned short*>(nullptr), 3), 0);
}

TEST(util_stringRules, AZeroInsideTheTextEndsOnlyTheTextSearch)
{
    util_string8 narrow;
    util_string16 broad;
    // The count of 5 keeps the zero in the std::string, and adding unit by unit carries it over; a
    // pointer to text would end at it.
    for (char c : std::string("ab\0cb", 5)) {
        narrow += c;
        broad += static_cast<unsigned short>(c);
    }
    ASSERT_EQ(narrow.GetLength(), 5);
    ASSERT_EQ(broad.GetLength(), 5);
    const unsigned short cb[] = { 'c', 'b', 0 };
    // cb stands at 3, behind the zero at 2, so the text search misses it; the unit search starts
    // on the zero and goes on to the b at 4.
    EXPECT_EQ(narrow.Find("cb"), -1);
    EXPECT_EQ(broad.Find(cb), -1);
    EXPECT_EQ(narrow.Find('b', 2), 4);
    EXPECT_EQ(broad.Find(static_cast<unsigned short>('b'), 2), 4);
}

} // namespace
