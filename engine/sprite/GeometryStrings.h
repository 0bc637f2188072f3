#pragma once

#include "engine/math/Geometry.h"

#include <string>

namespace engine {

// Sheet files write geometry as text: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Malformed
// text gives zero values.
Point pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

} // namespace engine
