#pragma once

#include "engine/math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The widest stroke drawn, in points; larger sizes draw this one.
constexpr float kMaxStrokeSize = 64.f;

// How a TrueType label draws its text.
struct TextStyle {
    std::string fontName;
    float fontSize = 12.f; // points
    Size dimensions; // points; zero width = one line per '\n', zero height = fit the text
    TextHAlignment hAlignment = TextHAlignment::Left;
    TextVAlignment vAlignment = TextVAlignment::Top;
    Color3B fillColor { 255, 255, 255 };
    bool stroke = false;
    Color3B strokeColor { 0, 0, 0 };
    float strokeSize = 0.f; // points, outline radius, at most kMaxStrokeSize
    float pixelsPerPoint = 1.f;
};

// Straight RGBA, top row first, as an image.
struct RenderedText {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Lays the UTF-8 text out (lines at '\n', words wrapped inside a fixed width, CJK text
// wrapped between characters) and rasterises it with FreeType. A glyph the face lacks comes
// from the CJK fallback face when that has it. The image is at most 2048 pixels on a side
// (larger dimensions are cut). False when the font cannot be found or loaded. Main thread only (the face
// cache is not locked).
bool renderText(const std::string& utf8, const TextStyle& style, RenderedText& out);

// The stroke radius renderText draws, in points: 0 without a stroke or for a size that is
// not a positive number, at most kMaxStrokeSize.
float clampedStrokeSize(const TextStyle& style);

// Max of the coverage (one byte a pixel, rows of width) over a disc of the radius in
// pixels: the stroke's coverage. Costs width x height x radius.
std::vector<std::uint8_t> dilateCoverage(
    const std::vector<std::uint8_t>& coverage, int width, int height, float radius);

// Decodes UTF-8; malformed bytes become U+FFFD, one per byte.
std::vector<char32_t> decodeUtf8(const std::string& text);

} // namespace engine
