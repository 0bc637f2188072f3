#pragma once

#include "engine/math/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_; // FreeType's face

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

// RGBA, top row first, as an image: straight alpha unless premultiplied.
struct RenderedText {
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    std::vector<std::uint8_t> rgba;
};

// A text laid out for one style: the image size and where each glyph goes, with all of the
// style rasterText needs. Made when the text changes (the size is known at once), turned
// into pixels when they are needed. The vectors keep their storage from one layout to
// the next.
struct TextLayout {
    struct Glyph {
        char32_t code = 0;
        int advance = 0; // pixels
    };
    struct Line {
        std::size_t begin = 0; // [begin, end) in glyphs
        std::size_t end = 0;
        long long width = 0; // pixels
    };
    int width = 0; // image pixels; both 0 when there is nothing to draw
    int height = 0;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    std::string fontName; // the faces below are this font's
    FT_FaceRec_* primary = nullptr;
    FT_FaceRec_* fallback = nullptr;
    unsigned pixelSize = 0;
    long long ascender = 0;
    long long lineHeight = 0;
    long long top = 0; // first line's top row
    int pad = 0; // stroke room on each side
    float strokePixels = 0.f;
    TextHAlignment hAlignment = TextHAlignment::Left;
    Color3B fillColor { 255, 255, 255 };
    Color3B strokeColor { 0, 0, 0 };
};

// Lays the UTF-8 text out (lines at '\n', words wrapped inside a fixed width, CJK text
// wrapped between characters). A glyph the face lacks comes from the CJK fallback face
// when that has it. The image is at most 2048 pixels on a side (larger dimensions are
// cut). False when the font cannot be found or loaded. Main thread only (the face and
// glyph caches are not locked).
bool layoutText(const std::string& utf8, const TextStyle& style, TextLayout& out);
// Rasterises a layout with FreeType into out (whose storage is reused). Premultiplied, the
// colours are what Texture2D makes of the straight image (the same rounding). Main
// thread only.
void rasterText(const TextLayout& layout, RenderedText& out, bool premultiplied = false);
// Both of the above.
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
