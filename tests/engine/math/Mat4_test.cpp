#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"

#include <gtest/gtest.h>

namespace {

using engine::AffineTransform;
using engine::Mat4;
using engine::MatrixStack;
using engine::Point;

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

TEST(MatrixStack, PushPopRestoresAndTheBottomSurvivesUnbalancedPops)
{
    MatrixStack::resetAll();
    MatrixStack& stack = MatrixStack::modelView();
    stack.multiply(Mat4::translation(1, 2));
    stack.push();
    stack.multiply(Mat4::scale(3, 3));
    expectNear(stack.current().transformPoint({ 1, 1 }), { 4, 5 });
    stack.pop();
    expectNear(stack.current().transformPoint({ 1, 1 }), { 2, 3 });
    stack.pop();
    stack.pop();
    EXPECT_EQ(stack.depth(), 1u);
    MatrixStack::projection().load(Mat4::scale(2, 2));
    expectNear(MatrixStack::currentMVP().transformPoint({ 1, 1 }), { 4, 6 });
    MatrixStack::resetAll();
    EXPECT_TRUE(MatrixStack::currentMVP().isIdentity());
}

} // namespace
