#pragma once

#include "engine/math/Geometry.h"

#include <cstddef>
#include <cstdint>

namespace engine {

// One vertex as sprites, atlases and custom draws feed it to GL: position (3 floats),
// colour (4 bytes, normalised), texture coordinates (2 floats). 24 bytes, no padding.
struct QuadVertex {
    float x = 0.f, y = 0.f, z = 0.f;
    Color4B color;
    float u = 0.f, v = 0.f;
};
static_assert(sizeof(QuadVertex) == 24, "GL vertex layout");
static_assert(offsetof(QuadVertex, color) == 12 && offsetof(QuadVertex, u) == 16, "GL vertex layout");

// Four corners in this stored order; drawn as a 4-vertex triangle strip (bl, br, tl, tr).
struct Quad {
    QuadVertex bl, br, tl, tr;
};
static_assert(sizeof(Quad) == 96, "GL quad layout");

} // namespace engine
