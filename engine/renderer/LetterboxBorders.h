#pragma once

#include "engine/math/Geometry.h"

#include <string>

namespace engine {

// Fills the parts of the frame outside the viewport with the image, scaled to cover the
// whole frame and centred. Nothing is drawn when there are no borders or the image cannot
// be loaded (the texture cache logs the missing file once per attempt); false in the
// latter case.
bool drawLetterboxBorders(const std::string& imageFile, const Size& frameSize, const Rect& viewport);

} // namespace engine
