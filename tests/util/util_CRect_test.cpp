/*
 * Checks the integer rectangle, point and size types: construction, containment, overlap, union,
 * intersection and moving points by sizes. Expected rectangles are built with one helper in x, y,
 * width, height order, and tables of cases drive the geometry tests.
 */
#include "util/util_CRect.h"
#include "util/util_point2.h"
#include "util/util_size2.h"

#include <gtest/gtest.h>
#include <ostream>

// Lets a failed comparison print the four numbers. It stays outside the unnamed namespace because
// GoogleTest finds it by argument-dependent lookup, which searches the namespace of util_CRect,
// the global one.
std::ostream& operator<<(std::ostream& os, const util_CRect& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

// Takes x before y and a size, unlike the constructor from four integers, which takes y first and
// two edges.
util_CRect rect(int x, int y, int w, int h)
{
    return util_CRect(util_CPoint(x, y), util_CSize(w, h));
}

TEST(util_CRect, Construction)
{
    EXPECT_EQ(util_CRect(2, 1, 12, 11), rect(1, 2, 10, 10)); // top, left, bottom, right
    // Two points are opposite corners: the width is 10 - 3 = 7 and the height 6 - 4 = 2.
    EXPECT_EQ(util_CRect(util_CPoint(3, 4), util_CPoint(10, 6)), rect(3, 4, 7, 2));
    EXPECT_EQ(util_CRect(util_CSize(5, 6)), rect(0, 0, 5, 6));
    EXPECT_EQ(util_CRect(), rect(0, 0, 0, 0));
    util_CRect copy;
    copy = rect(1, 2, 3, 4);
    EXPECT_EQ(copy, rect(1, 2, 3, 4));
    EXPECT_EQ(copy.TopLeft(), util_CPoint(1, 2));
    // The far corner is position plus size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(copy.BottomRight(), util_CPoint(4, 6));
}

// A point on an edge is outside, so for this rectangle x and y must both lie strictly between 0
// and 10.
TEST(util_CRect, ContainExcludesEveryEdge)
{
    const util_CRect r = rect(0, 0, 10, 10);
    const struct {
        int x, y;
        bool inside;
    } cases[] = { { 5, 5, true }, { 0, 5, false }, { 10, 5, false }, { 5, 0, false }, { 5, 10, false },
        { 1, 9, true }, { -1, 5, false }, { 11, 11, false } };
    for (const auto& c : cases)
        EXPECT_EQ(r.Contain(util_CPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST(util_CRect, CrossUnionAndIntersection)
{
    const struct {
        util_CRect a, b;
        bool cross;
        util_CRect both, common;
    } cases[] = {
        // Touching rectangles cross; their intersection has no width.
        { rect(0, 0, 10, 10), rect(10, 0, 5, 5), true, rect(0, 0, 15, 10), rect(10, 0, 0, 5) },
        { rect(0, 0, 10, 10), rect(20, 20, 5, 5), false, rect(0, 0, 25, 25), rect(0, 0, 0, 0) },
        { rect(0, 0, 10, 10), rect(5, 5, 10, 10), true, rect(0, 0, 15, 15), rect(5, 5, 5, 5) },
        { rect(0, 0, 10, 10), rect(2, 3, 4, 5), true, rect(0, 0, 10, 10), rect(2, 3, 4, 5) },
        { rect(-5, -5, 3, 3), rect(0, 0, 2, 2), false, rect(-5, -5, 7, 7), rect(0, 0, 0, 0) },
        { rect(0, 0, 10, 10), rect(0, 11, 10, 10), false, rect(0, 0, 10, 21), rect(0, 0, 0, 0) },
    };
    // Cross, union and intersection are checked in both orders, and || must agree with +. The
    // union is the bounding box, gap included: squares at 0 to 10 and 20 to 25 give 0 to 25.
    // Without a crossing the intersection is all zeros, not a negative size, as in the last case,
    // where the gap is a single unit.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Cross(c.b), c.cross) << c.a << " " << c.b;
        EXPECT_EQ(c.b.Cross(c.a), c.cross) << c.a << " " << c.b;
        EXPECT_EQ(c.a + c.b, c.both) << c.a << " " << c.b;
        EXPECT_EQ(c.a || c.b, c.both) << c.a << " " << c.b;
        EXPECT_EQ(c.b + c.a, c.both) << c.a << " " << c.b;
        EXPECT_EQ(c.a && c.b, c.common) << c.a << " " << c.b;
        EXPECT_EQ(c.b && c.a, c.common) << c.a << " " << c.b;
    }
}

TEST(util_CPoint, MovesBySizes)
{
    util_CPoint p(3, 4);
    EXPECT_EQ(p + util_CSize(2, -5), util_CPoint(5, -1));
    // Subtracting a negative height moves the point the other way: 4 - (-5) = 9.
    EXPECT_EQ(p - util_CSize(2, -5), util_CPoint(1, 9));
    util_CPoint q;
    q = p;
    EXPECT_EQ(q, p);
    util_point2 plain(1, 2);
    util_size2 size(3, 4);
    EXPECT_EQ(plain.x + size.cx, 4);
    EXPECT_EQ(sizeof(util_CRect), 4 * sizeof(int)); // the empty base adds nothing
}

} // namespace
