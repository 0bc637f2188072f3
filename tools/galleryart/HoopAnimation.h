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

constexpr int kDribblerStageWidth = 80;
constexpr int kDribblerStageHeight = 112;
// A bouncing ball over its shadow, drawn from the hoop sheet, for the court screen's
// actors: sections "dribble" (16 frames, high bounces) and "run" (8 frames, low ones).
std::string dribblerAnimationJson();

constexpr int kCardStageWidth = 92;
constexpr int kCardStageHeight = 132;
// A player card of the court screen's ring, drawn from the hoop sheet: sections "idle"
// (one frame) and "spin" (24 frames, the ball turning once).
std::string cardAnimationJson();

} // namespace galleryart
