#pragma once

#include <string>

namespace galleryart {

// The frame names the hoop animation places, in image-id order (id = index + 1). The
// first is the sheet's pinned first frame.
extern const char* const kHoopFrames[7];
constexpr int kHoopStageWidth = 420;
constexpr int kHoopStageHeight = 320;

// The hoop animation as the JSON tag list `vurori build` reads: three sections
// ("dribble", "shoot", "cheer") on a 420 x 320 stage at 30 frames a second, with anchors,
// colour transforms and a remove.
std::string hoopAnimationJson();

} // namespace galleryart
