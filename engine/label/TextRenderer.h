#pragma once

#include "engine/math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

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
    float strokeSize = 0.f; // points, outline radius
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

// Decodes UTF-8; malformed bytes become U+FFFD, one per byte.
std::vector<char32_t> decodeUtf8(const std::string& text);

} // namespace engine
