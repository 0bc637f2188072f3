/*
 * Pins down the size and capacity rules of the vector: how much room a resize takes, that slots
 * between size and capacity read as zero, and what shrinking, trimming and removing leave behind.
 * Several loops run past the size up to the capacity on purpose, to see those spare slots.
 */
#include "util/util_vector.h"

#include <gtest/gtest.h>

namespace {

TEST(util_vector, GrowthRuleGivesTheDocumentedCapacities)
{
    struct Case {
        unsigned long requested;
        unsigned long capacity;
    };
    // The rows fit these steps: below 4 the capacity is 4, up to 63 it is the size plus 16, up to
    // 255 plus a half, up to 1023 plus a quarter, then plus a sixteenth, fractions dropped. So 255
    // gives 255 + 127 = 382.
    const Case cases[] = { { 1, 4 }, { 3, 4 }, { 4, 20 }, { 63, 79 }, { 64, 96 }, { 255, 382 }, { 256, 320 },
        { 300, 375 }, { 1023, 1278 }, { 1024, 1088 }, { 2000, 2125 } };
    for (const Case& c : cases) {
        util_vector<char> v;
        ASSERT_TRUE(v.SetSize(c.requested, true));
        EXPECT_EQ(v.GetCapacity(), c.capacity) << "requested " << c.requested;
        EXPECT_EQ(v.GetSize(), c.requested);
    }
}

TEST(util_vector, WithoutGrowthAllocatesExactly)
{
    util_vector<unsigned short> v;
    ASSERT_TRUE(v.SetSize(10, false));
    EXPECT_EQ(v.GetCapacity(), 10u);
}

TEST(util_vector, ElementsPastTheSizeStayZero)
{
    util_vector<char> v;
    ASSERT_TRUE(v.SetSize(8, true));
    for (int i = 0; i < 8; ++i)
        v[static_cast<unsigned long>(i)] = static_cast<char>('a' + i);
    // Shrinking zeroes what it drops, growing past the capacity keeps the old elements.
    v.SetSize(3);
    for (unsigned long i = 3; i < v.GetCapacity(); ++i)
        EXPECT_EQ(v[i], 0) << i;
    // 8 elements got 24 slots, so 200 forces a new block, and its unused part must be zero too.
    v.SetSize(200, true);
    EXPECT_EQ(std::string(v.GetData(), 3), "abc");
    for (unsigned long i = 3; i < v.GetCapacity(); ++i)
        ASSERT_EQ(v[i], 0) << i;
    // Size 0 keeps the block.
    v.SetSize(0);
    EXPECT_NE(v.GetData(), nullptr);
    EXPECT_EQ(v.GetSize(), 0u);
}

TEST(util_vector, FreeExtraTrimsToTheSize)
{
    util_vector<char> v;
    v.SetSize(100, true);
    v.FreeExtra();
    EXPECT_EQ(v.GetCapacity(), 100u);
    v.SetSize(0);
    // With size 0 trimming gives up the block itself, which SetSize(0) alone keeps.
    v.FreeExtra();
    EXPECT_EQ(v.GetCapacity(), 0u);
    EXPECT_EQ(v.GetData(), nullptr);
}

TEST(util_vector, RemoveAtClampsAndZeroesTheFreedTail)
{
    struct Case {
        unsigned long pos, n;
        const char* left;
    };
    // From 4 only two elements are left, so 10 is cut to 2; a position at or past the size removes
    // nothing.
    const Case cases[] = { { 1, 2, "adef" }, { 4, 10, "abcd" }, { 0, 6, "" }, { 2, 0, "abcdef" },
        { 6, 1, "abcdef" }, { 99, 1, "abcdef" } };
    for (const Case& c : cases) {
        util_vector<char> v;
        v.SetSize(6, true);
        for (unsigned long i = 0; i < 6; ++i)
            v[i] = static_cast<char>('a' + i);
        v.RemoveAt(c.pos, c.n);
        EXPECT_EQ(std::string(v.GetData(), v.GetSize()), c.left) << c.pos << "," << c.n;
        for (unsigned long i = v.GetSize(); i < v.GetCapacity(); ++i)
            ASSERT_EQ(v[i], 0);
    }
}

TEST(util_vector, AddKeepsEveryElementThroughGrowth)
{
    util_vector<int*> v;
    int cells[3000];
    for (int& c : cells)
        ASSERT_TRUE(v.Add(&c));
    ASSERT_EQ(v.GetSize(), 3000u);
    for (unsigned long i = 0; i < 3000; ++i)
        ASSERT_EQ(v[i], &cells[i]);
}

TEST(util_vector, CopiesAreIndependent)
{
    util_vector<char> a;
    a.SetSize(3);
    a[0] = 'x';
    util_vector<char> b(a);
    b[0] = 'y';
    EXPECT_EQ(a[0], 'x');
    a = b;
    EXPECT_EQ(a[0], 'y');
}

} // namespace
