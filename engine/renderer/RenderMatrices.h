#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// Loads an orthographic projection of the world size (points, origin bottom left, z from
// -1024 to 1024) into the projection stack and resets the model-view to identity.
void loadOrthographicProjection(const Size& worldSize);

// Projection times the current model-view, column-major as GL takes it.
void currentModelViewProjection(float out[16]);

} // namespace engine
