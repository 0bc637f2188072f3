#pragma once

#include "engine/math/Geometry.h"

namespace engine {

class Node;

// The clipped visit of the clipping widgets (scroll views, clip nodes, carousels): the
// order of Node::visit (push the matrix, transform, children with negative z-order in
// list order, the node itself, the remaining children, pop) with the node's own drawing
// and its children inside worldRect. The clip nests through ScissorClip: inside an
// enclosing clip the scissor is the intersection of both rectangles (nothing is drawn
// when they do not meet) and the enclosing rectangle is set again afterwards, so that a
// clip inside a scroll view leaves the scroll view's clipping in force for the siblings
// drawn after it. An invisible node draws nothing and leaves the scissor alone.
// Main (GL) thread only.
void visitClipped(Node* node, const Rect& worldRect);

// A widget's view rectangle in world points: the node's (0, 0) in world space, with
// viewSize × the product of the scales of the node and every ancestor. A negative
// product (a mirrored ancestor) moves the origin to the other edge and counts as
// positive, so the rectangle always has a non-negative size.
Rect scaledViewRect(const Node* node, const Size& viewSize);

} // namespace engine
