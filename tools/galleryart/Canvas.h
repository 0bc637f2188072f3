#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace galleryart {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba mix(const Rgba& from, const Rgba& to, float t);

// An RGBA image held premultiplied in floats, so that shapes can be laid over each other
// with plain "over" compositing and anti-aliased edges. Coordinates: x right, y down, in
// pixels; a pixel's centre is at (x + 0.5, y + 0.5).
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Covers the pixels where distance(x, y) < 0 (a signed distance in pixels, negative
    // inside) with paint(x, y); the edge is blended over one pixel.
    using Distance = std::function<float(float x, float y)>;
    using Paint = std::function<Rgba(float x, float y)>;
    void fill(const Distance& distance, const Paint& paint);
    void fill(const Distance& distance, const Rgba& colour);
    // Lays one pixel of the colour with extra coverage (0..1) over the canvas.
    void blend(int x, int y, const Rgba& colour, float coverage);
    // Copies another canvas in at (x, y), replacing what is there.
    void paste(const Canvas& other, int x, int y);
    // Lays another canvas over this one at (x, y).
    void drawOver(const Canvas& other, int x, int y);

    std::vector<std::uint8_t> toRgba8() const; // straight alpha, top row first
    bool writePng(const std::string& path) const;

private:
    // Offset of pixel (x, y), which the caller has checked to lie inside.
    std::size_t offset(int x, int y) const { return static_cast<std::size_t>(y * m_width + x) * 4; }

    int m_width;

    int m_height;
    std::vector<float> m_pixels; // premultiplied r, g, b, a
};

// Signed distances of simple shapes.
float circle(float x, float y, float cx, float cy, float radius);
float roundedBox(float x, float y, float left, float top, float right, float bottom, float radius);
float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float ellipse(float x, float y, float cx, float cy, float rx, float ry);
// A five-pointed star, point up.
float star(float x, float y, float cx, float cy, float outer, float inner);
// Inside a ring between two radii.
float ring(float x, float y, float cx, float cy, float radius, float halfWidth);

} // namespace galleryart
