/*
 * Draws anti-aliased shapes into a floating-point image and turns the result into 8-bit pixels or
 * a PNG. A shape is a signed distance function: fill samples it at pixel centres, turns the
 * distance into coverage and hands the covered pixels to blend, which also does the compositing
 * for drawOver. Pixels are stored premultiplied while the colours passed in and the bytes given
 * out are straight, so blend multiplies by alpha and toRgba8 divides it out again. The shape
 * functions at the end touch no canvas state and suit the distance argument of fill.
 */
#include "Canvas.h"

#include "engine/renderer/FrameCapture.h"

#include <algorithm>
#include <cmath>

namespace galleryart {

// Clamps t, so callers may pass values outside 0..1 and get the nearer end colour. Alpha is
// interpolated like the other channels, without premultiplying.
Rgba mix(const Rgba& from, const Rgba& to, float t)
{
    t = std::clamp(t, 0.f, 1.f);
    return { from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
        from.a + (to.a - from.a) * t };
}

Canvas::Canvas(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width * height) * 4, 0.f)
{
}

void Canvas::blend(int x, int y, const Rgba& colour, float coverage)
{
    // Pixels outside the canvas are dropped here, so callers can draw shapes and glyphs that hang
    // over the edge.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    float a = std::clamp(colour.a * coverage, 0.f, 1.f);
    if (a <= 0)
        return;
    // Half-transparent white over opaque black gives 1 * 0.5 + 0 * 0.5 = 0.5 for the colour and
    // 0.5 + 1 * 0.5 = 1 for alpha.
    float* p = &m_pixels[offset(x, y)];
    p[0] = colour.r * a + p[0] * (1 - a);
    p[1] = colour.g * a + p[1] * (1 - a);
    p[2] = colour.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

void Canvas::fill(const Distance& distance, const Paint& paint)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Distance -0.5 or less gives full coverage, 0 gives one half and 0.5 or more gives
            // none, which makes the one-pixel soft edge.
            float coverage = std::clamp(0.5f - distance(px, py), 0.f, 1.f);
            if (coverage > 0)
                blend(x, y, paint(px, py), coverage);
        }
    }
}

void Canvas::fill(const Distance& distance, const Rgba& colour)
{
    fill(distance, [&](float, float) { return colour; });
}

void Canvas::paste(const Canvas& other, int x, int y)
{
    for (int row = 0; row < other.m_height; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= m_height)
            continue;
        for (int col = 0; col < other.m_width; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= m_width)
                continue;
            // Both images are premultiplied, so the four floats can be copied as they are, alpha
            // included: transparent source pixels erase what was there. The clipping above is
            // needed because offset does no checks.
            const float* from = &other.m_pixels[other.offset(col, row)];
            std::copy(from, from + 4, &m_pixels[offset(tx, ty)]);
        }
    }
}

void Canvas::drawOver(const Canvas& other, int x, int y)
{
    for (int row = 0; row < other.m_height; ++row)
        for (int col = 0; col < other.m_width; ++col) {
            const float* from = &other.m_pixels[other.offset(col, row)];
            if (from[3] <= 0)
                continue;
            // Premultiplied source: its colour is the straight colour times alpha.
            Rgba straight { from[0] / from[3], from[1] / from[3], from[2] / from[3], from[3] };
            blend(x + col, y + row, straight, 1);
        }
}

std::vector<std::uint8_t> Canvas::toRgba8() const
{
    std::vector<std::uint8_t> out(m_pixels.size());
    auto byte
        = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
        // Dividing by alpha restores the straight colour: a stored 0.25 with alpha 0.5 becomes 0.5
        // and then byte 128. Fully transparent pixels are written as zero to avoid dividing by
        // zero.
        float a = m_pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            out[i + c] = a > 0 ? byte(m_pixels[i + c] / a) : 0;
        out[i + 3] = byte(a);
    }
    return out;
}

bool Canvas::writePng(const std::string& path) const
{
    std::vector<std::uint8_t> rgba = toRgba8();
    return engine::writePng(path, rgba.data(), m_width, m_height);
}

float circle(float x, float y, float cx, float cy, float radius)
{
    return std::hypot(x - cx, y - cy) - radius;
}

float roundedBox(float x, float y, float left, float top, float right, float bottom, float radius)
{
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The box is shrunk by the radius and the radius subtracted again at the end, which rounds the
    // corners. For a box from 0 to 10 with radius 2, hx is 3; at (10, 5) qx is 2 and qy is -3, so
    // the result is 2 + 0 - 2 = 0, on the edge.
    float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth)
{
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // t is the nearest point along the segment, clamped to its ends, which gives round caps. When
    // both ends coincide, t stays 0 and the shape is a dot.
    float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // Scaled circle distance: exact enough for the small soft shapes drawn here.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float k = std::hypot(nx, ny);
    return (k - 1) * std::min(rx, ry);
}

float star(float x, float y, float cx, float cy, float outer, float inner)
{
    constexpr float kPi = 3.14159265f;
    float vx[10], vy[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at -90 degrees, which is up because y grows downwards, and steps by 36 degrees,
        // alternating outer and inner corners.
        float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;

        float r = i % 2 ? inner : outer;
        vx[i] = cx + r * std::cos(angle);
        vy[i] = cy + r * std::sin(angle);
    }
    float best = 1e9f;
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        best = std::min(best, segment(x, y, vx[j], vy[j], vx[i], vy[i], 0));
        // Each edge that crosses the horizontal through y to the right of the point flips inside.
        // The first test also rules out level edges, so the division never has a zero divisor.
        if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i])
            inside = !inside;
    }
    return inside ? -best : best;
}

float ring(float x, float y, float cx, float cy, float radius, float halfWidth)
{
    // With radius 10 and halfWidth 2 the distance is negative between 8 and 12 from the centre.
    return std::fabs(std::hypot(x - cx, y - cy) - radius) - halfWidth;
}

} // namespace galleryart
