#pragma once

#include "engine/math/Mat4.h"

#include <vector>

namespace engine {

// A stack of matrices whose top is the current one. Two process-wide stacks exist: the
// model-view stack that node visits push and multiply, and the projection stack the GL
// view loads each frame. Main thread only.
class MatrixStack {
public:
    static MatrixStack& modelView();
    static MatrixStack& projection();
    // projection().current() * modelView().current(): what a draw feeds its shader.
    static Mat4 currentMVP();
    // Both stacks back to a single identity matrix (tests, context loss).
    static void resetAll();

    MatrixStack()
        : m_stack(1)
    {
    }

    // Duplicates the current matrix.
    void push() { m_stack.push_back(m_stack.back()); }
    // The bottom matrix is never popped; an unbalanced pop leaves it in place.
    void pop();
    void load(const Mat4& matrix) { m_stack.back() = matrix; }
    void loadIdentity() { m_stack.back() = Mat4 {}; }
    // current = current * matrix (the matrix applies first to points).
    void multiply(const Mat4& matrix) { m_stack.back() = m_stack.back() * matrix; }
    // current = current * the affine transform embedded in the xy plane.
    void multiply(const AffineTransform& t) { m_stack.back() = m_stack.back().timesAffine(t); }
    const Mat4& current() const { return m_stack.back(); }
    std::size_t depth() const { return m_stack.size(); }
    void reset() { m_stack.assign(1, Mat4 {}); }

private:
    std::vector<Mat4> m_stack;
};

} // namespace engine
