/*
 * Pins down the order in which matrices combine and the exact floats they produce. Products apply
 * the right factor first, in agreement with affine concatenation, and the shorter affine product
 * must equal the full one element by element, both directly and through a matrix stack. The stack
 * test works on the shared model-view and projection stacks, so it resets them before and after
 * use.
 */
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"

#include <gtest/gtest.h>

namespace {

using engine::AffineTransform;
using engine::Mat4;
using engine::MatrixStack;
using engine::Point;

// The tolerance absorbs the rounding of sines, cosines and an approximate pi; tests that need
// identical floats compare elements instead.
void expectNear(const Point& a, const Point& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(Mat4, ProductAppliesTheRightFactorFirstLikeAffineConcat)
{
    AffineTransform move { 1, 0, 0, 1, 10, 20 };
    AffineTransform turnAndScale { 0, 2, -2, 0, 0, 0 }; // 90° counter-clockwise, scale 2
    Mat4 product = Mat4::fromAffine(move) * Mat4::fromAffine(turnAndScale);
    Point p { 3, 4 };
    expectNear(product.transformPoint(p), move.concat(turnAndScale).apply(p));
    // The turn takes (3, 4) to (-8, 6) and the move then gives (2, 26). Applied the other way
    // round, the result would be (-48, 26).
    expectNear(product.transformPoint(p), { 10 - 8, 20 + 6 });
    expectNear((Mat4::translation(5, 6) * Mat4::scale(2, 3)).transformPoint({ 1, 1 }), { 7, 9 });
    expectNear(Mat4::rotationZ(3.14159265f / 2).transformPoint({ 1, 0 }), { 0, 1 });
}

TEST(Mat4, OrthoMapsTheWindowToClipSpace)
{
    Mat4 projection = Mat4::ortho(0, 640, 0, 960, -1024, 1024);
    expectNear(projection.transformPoint({ 0, 0 }), { -1, -1 });
    expectNear(projection.transformPoint({ 640, 960 }), { 1, 1 });
    expectNear(projection.transformPoint({ 320, 480 }), { 0, 0 });
}

// The short product every node visit takes must give the very floats of the full one:
// pixel tests compare frames drawn before and after it, and any rounding difference
// would move an edge pixel.
TEST(Mat4, TimesAffineGivesTheFullProductsFloats)
{
    Mat4 perspective; // a grid step's projection: w depends on x, y and z
    // Elements 3, 7, 11 and 15 make up the row that yields w. A shortcut that assumed 0, 0, 0, 1
    // there would match on the other left factors and fail only on this one.
    perspective.m[3] = 0.0013f;
    perspective.m[7] = -0.0021f;
    perspective.m[11] = -1.f;
    perspective.m[14] = -2.5f;
    perspective.m[15] = 0.f;
    const Mat4 lefts[] = { Mat4 {}, Mat4::ortho(0, 720, 0, 1280, -1024, 1024),
        Mat4::ortho(0, 720, 0, 1280, -1024, 1024) * Mat4::translation(12.5f, -3.25f) * Mat4::rotationZ(0.7f),
        Mat4::scale(1.f / 3.f, 7.1f, 0.2f) * Mat4::translation(0.1f, 0.2f, 0.3f), perspective };
    // Thirds, sevenths and a translation pairing 1e6 with 1e-6 make rounding show if the shortcut
    // adds its terms in another order.
    const AffineTransform rights[] = { AffineTransform::identity(), { 1, 0, 0, 1, 360.5f, 640.25f },
        { 0.70710677f, -0.70710677f, 0.70710677f, 0.70710677f, -31.f, 17.f },
        { -2.f, 0, 0, 0.5f, 1e6f, -1e-6f }, { 0.1f, 0.3f, -0.7f, 1.9f, 1.f / 3.f, 2.f / 7.f } };
    for (const Mat4& left : lefts)
        for (const AffineTransform& right : rights) {
            Mat4 full = left * Mat4::fromAffine(right);
            Mat4 shortcut = left.timesAffine(right);
            // EXPECT_EQ on floats is exact, with none of the slack that EXPECT_FLOAT_EQ allows.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(shortcut.m[i], full.m[i]) << "element " << i;
            MatrixStack stack;
            stack.load(left);
            stack.multiply(right);
            EXPECT_TRUE(stack.current() == full);
        }
}

TEST(MatrixStack, PushPopRestoresAndTheBottomSurvivesUnbalancedPops)
{
    MatrixStack::resetAll();
    MatrixStack& stack = MatrixStack::modelView();
    stack.multiply(Mat4::translation(1, 2));
    stack.push();
    stack.multiply(Mat4::scale(3, 3));
    // The scale acts first: (1, 1) becomes (3, 3), then the move gives (4, 5).
    expectNear(stack.current().transformPoint({ 1, 1 }), { 4, 5 });
    stack.pop();
    expectNear(stack.current().transformPoint({ 1, 1 }), { 2, 3 });
    // These two pops have no matching push. The bottom matrix must stay, with its move by (1, 2)
    // intact, because the combined result below depends on it.
    stack.pop();
    stack.pop();
    EXPECT_EQ(stack.depth(), 1u);
    MatrixStack::projection().load(Mat4::scale(2, 2));
    // Model-view comes first: (1, 1) moves to (2, 3), and the projection doubles that to (4, 6).
    expectNear(MatrixStack::currentMVP().transformPoint({ 1, 1 }), { 4, 6 });
    MatrixStack::resetAll();
    EXPECT_TRUE(MatrixStack::currentMVP().isIdentity());
}

} // namespace
