/*
 * Checks how SplitString cuts a text at a separator, with its handling of blanks, quotes, empty
 * pieces and a start offset, and how the array keeps its elements as it grows. items() copies an
 * array into a vector, so number, order and content are compared at once. SplitString appends and
 * returns the total size, which equals the number of new pieces only for an array that began
 * empty.
 */
#include "util/util_stringArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> items(const util_stringArray<util_string8>& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a.GetAt(i)->c_str());
    return out;
}

using Items = std::vector<std::string>;

TEST(util_stringArray, SplitString)
{
    // Unquoted empty pieces are dropped, so ",,a,," gives just "a". The start is a byte offset: 5
    // skips "skip," and 10 lies past the end of "abc", which gives nothing.
    const struct {
        const char* source;
        char sep;
        bool skipBlanks;
        int start;
        Items expected;
    } cases[] = {
        { "a, \"b,c\",,d", ',', true, 0, { "a", "b,c", "d" } },
        // Without skipping, the blank before the quote stays part of the piece.
        { "a, \"b,c\",,d", ',', false, 0, { "a", " b,c", "d" } },
        { ",,a,,", ',', false, 0, { "a" } },
        // A quoted empty field still counts.
        { "a,\"\",b", ',', false, 0, { "a", "", "b" } },
        { "x \"p q\" y", ' ', false, 0, { "x", "p q", "y" } },
        // Quotes are plain bytes when the separator is one of % " *.
        { "a\"b%c", '%', false, 0, { "a\"b", "c" } },
        { "a*\"b*c\"", '*', false, 0, { "a", "\"b", "c\"" } },
        { "a\"b\"c", '"', false, 0, { "a", "b", "c" } },
        { "skip,me,now", ',', false, 5, { "me", "now" } },
        { "abc", ',', false, 10, {} },
        { "  \t lead,  two", ',', true, 0, { "lead", "two" } },
        // Bytes of 0x80 and up are text, never blanks.
        { "\xe4\xb8\xad,b", ',', true, 0, { "\xe4\xb8\xad", "b" } },
        // An unterminated quote keeps the rest as one piece.
        { "a,\"b,c", ',', false, 0, { "a", "b,c" } },
        { "", ',', false, 0, {} },
    };
    for (const auto& c : cases) {
        // Each row needs a fresh array, or the pieces of earlier rows would be counted too.
        util_stringArray<util_string8> a;
        int n = a.SplitString(c.source, c.sep, c.skipBlanks, c.start);
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.source;
        EXPECT_EQ(items(a), c.expected) << c.source;
    }
}

TEST(util_stringArray, SplitAppendsToWhatIsThere)
{
    util_stringArray<util_string8> a;
    a.Add("first");
    // A null adds an empty element instead of being ignored, so the split below returns 2 + 2.
    a.Add(nullptr);
    EXPECT_EQ(a.SplitString("x:y", ':'), 4);
    EXPECT_EQ(items(a), (Items { "first", "", "x", "y" }));
    EXPECT_EQ(a.SplitString(nullptr, ':'), 4);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    // An index outside the array gives null, so a caller must check before using the pointer.
    EXPECT_EQ(a.GetAt(0), nullptr);
    EXPECT_EQ(a.SplitString("k", ':'), 1);
}

TEST(util_stringArray, ManyElementsSurviveGrowth)
{
    std::string source;
    // The text ends with a separator, which must not produce a 501st piece.
    for (int i = 0; i < 500; ++i)
        source += std::to_string(i) + ";";
    util_stringArray<util_string8> a;
    ASSERT_EQ(a.SplitString(source.c_str(), ';'), 500);
    // Each element holds its own index, so one lost, repeated or moved during growth shows at
    // once.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(a[i].ToInt(), i);
}

} // namespace
