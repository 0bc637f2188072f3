#pragma once

#include "engine/math/Geometry.h"

namespace engine::draw {

// Immediate drawing from inside a draw override, in the current node's coordinates (the
// model-view matrix at the time of the call), with the current draw colour and straight
// alpha blending. Main (GL) thread only.

// The colour later primitives use; opaque white until set.
void setDrawColor4B(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
void setDrawColor4F(float r, float g, float b, float a);
Color4F getDrawColor();
// Line width in pixels for drawLine and the polygon outlines (GL clamps it).
void setLineWidth(float width);

void drawPoint(const Point& point);
void drawLine(const Point& from, const Point& to);
void drawRect(const Point& origin, const Point& destination);
void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color);
void drawPoly(const Point* vertices, unsigned count, bool closed);
void drawSolidPoly(const Point* vertices, unsigned count, const Color4F& color);

// After a context loss: the colour and width go back to their defaults.
void resetPrimitiveState();

} // namespace engine::draw
