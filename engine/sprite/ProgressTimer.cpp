/*
 * Cuts a bar or a pie slice out of a sprite's quad and draws it with the sprite's texture and
 * blending. The setters store their value and rebuild a cached vertex list; draw only sends that
 * list to GL, so frames without a change cost no geometry work. The shape is worked out in
 * fractions of the quad, then mapped onto its corners. Positions and texture coordinates are those
 * of the last rebuild, while the colour is read from the sprite at each draw.
 */
#include "engine/sprite/ProgressTimer.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/Sprite.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

QuadVertex mix(const QuadVertex& a, const QuadVertex& b, float t)
{
    QuadVertex v;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    v.u = a.u + (b.u - a.u) * t;
    v.v = a.v + (b.v - a.v) * t;
    // Not blended: draw overwrites the colour of the whole list with one value.
    v.color = a.color;
    return v;
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    auto* timer = new ProgressTimer();
    if (timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::~ProgressTimer()
{
    if (m_sprite)
        m_sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    if (!sprite || !NodeRGBA::init())
        return false;
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    m_type = Type::Radial;
    m_percentage = 0.f;
    m_midpoint = Point(0.5f, 0.5f);
    m_barChangeRate = Point(1.f, 1.f);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (sprite == m_sprite)
        return;
    // Retained before the old sprite is released, in case the old one holds the last reference to
    // the new.
    if (sprite)
        sprite->retain();
    if (m_sprite)
        m_sprite->release();
    m_sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
    updateVertices();
}

void ProgressTimer::setType(Type type)
{
    m_type = type;
    updateVertices();
}

void ProgressTimer::setPercentage(float percentage)
{
    m_percentage = std::clamp(percentage, 0.f, 100.f);
    updateVertices();
}

void ProgressTimer::setMidpoint(const Point& midpoint)
{
    m_midpoint = Point(std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f));
    updateVertices();
}

void ProgressTimer::setBarChangeRate(const Point& rate)
{
    m_barChangeRate = rate;
    updateVertices();
}

void ProgressTimer::setReverseDirection(bool reverse)
{
    m_reverse = reverse;
    updateVertices();
}

void ProgressTimer::setColor(const Color3B& color)
{
    NodeRGBA::setColor(color);
    // The sprite is not a child, so the colour is passed on by hand; draw takes its colour from
    // the sprite's quad.
    if (m_sprite)
        m_sprite->setColor(color);
    updateVertices();
}

void ProgressTimer::setOpacity(std::uint8_t opacity)
{
    NodeRGBA::setOpacity(opacity);
    if (m_sprite)
        m_sprite->setOpacity(opacity);
    updateVertices();
}

QuadVertex ProgressTimer::vertexAt(float s, float t) const
{
    // Bilinear over the sprite's own quad carries rotated and flipped frames along.
    const Quad& q = m_sprite->getQuad();
    return mix(mix(q.bl, q.br, s), mix(q.tl, q.tr, s), t);
}

void ProgressTimer::updateVertices()
{
    m_vertices.clear();
    // An empty list is how draw knows that nothing is visible.
    if (!m_sprite || m_percentage <= 0.f)
        return;
    float alpha = m_percentage / 100.f;
    if (m_type == Type::Bar) {
        // Visible fraction per axis: at 25%, a rate of 1 gives 0.25, 0.5 gives 0.625 and 0 gives
        // 1.
        float fx = 1.f - std::clamp(m_barChangeRate.x, 0.f, 1.f) * (1.f - alpha);
        float fy = 1.f - std::clamp(m_barChangeRate.y, 0.f, 1.f) * (1.f - alpha);
        // The midpoint shares out the hidden part: with fx 0.25, midpoint 0.5 shows 0.375 to 0.625
        // and midpoint 0 shows 0 to 0.25.
        float s0 = m_midpoint.x * (1.f - fx), s1 = s0 + fx;
        float t0 = m_midpoint.y * (1.f - fy), t1 = t0 + fy;
        m_vertices = { vertexAt(s0, t0), vertexAt(s1, t0), vertexAt(s0, t1), vertexAt(s1, t1) };
        return;
    }
    // Radial: a fan from the midpoint, clockwise from twelve o'clock (anticlockwise when
    // reversed) over alpha of the turn, clipped by the unit square.
    const float kTurn = 6.28318531f;
    float sweep = alpha * kTurn;
    Point c = m_midpoint;
    auto angleOf = [&](const Point& p) {
        float dx = p.x - c.x, dy = p.y - c.y;
        if (m_reverse)
            dx = -dx;
        float a = std::atan2(dx, dy); // clockwise from up
        // atan2 answers in -pi..pi; the left half is negative and wraps, so due left becomes three
        // quarters of a turn.
        return a < 0.f ? a + kTurn : a;
    };
    auto boundaryAt = [&](float angle) {
        float dx = std::sin(angle), dy = std::cos(angle);
        if (m_reverse)
            dx = -dx;
        // The nearest edge ahead of the ray wins. The small thresholds skip edges the ray runs
        // parallel to, which would divide by almost zero. From the centre at angle 0 only the top
        // edge counts: t is 0.5 and the point (0.5, 1).
        float t = 1e9f;
        if (dx > 1e-6f)
            t = std::min(t, (1.f - c.x) / dx);
        if (dx < -1e-6f)
            t = std::min(t, -c.x / dx);
        if (dy > 1e-6f)
            t = std::min(t, (1.f - c.y) / dy);
        if (dy < -1e-6f)
            t = std::min(t, -c.y / dy);
        return Point(c.x + dx * t, c.y + dy * t);
    };
    std::vector<std::pair<float, Point>> rim;
    rim.emplace_back(0.f, boundaryAt(0.f));
    for (Point corner : { Point(1, 1), Point(1, 0), Point(0, 0), Point(0, 1) }) {
        float a = angleOf(corner);
        // Only corners strictly inside the sweep; its two ends get their own rim points. A centred
        // 50% sweep keeps (1, 1) and (1, 0), making a half-rectangle that ends at (0.5, 0).
        if (a > 0.f && a < sweep)
            rim.emplace_back(a, corner);
    }
    // The fan needs rising angles, and reversing changes the order in which the corners are met.
    std::sort(rim.begin(), rim.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Belongs last without sorting, as the kept corners lie below sweep. The cap keeps a full
    // turn's final ray just short of twelve o'clock, on the side the sweep arrives from.
    rim.emplace_back(sweep, boundaryAt(std::min(sweep, kTurn - 1e-5f)));
    m_vertices.push_back(vertexAt(c.x, c.y));
    for (const auto& [angle, p] : rim)
        m_vertices.push_back(vertexAt(p.x, p.y));
}

void ProgressTimer::draw()
{
    if (m_vertices.empty() || !m_sprite || !m_sprite->getTexture())
        return;
    // The sprite's quad colours follow its own colour changes; refresh from it.
    Color4B color = m_sprite->getQuad().bl.color;
    for (QuadVertex& v : m_vertices)
        v.color = color;
    GLProgram* program = ShaderCache::getInstance().programForKey(kShaderPositionTextureColor);
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    const BlendFunc& blend = m_sprite->getBlendFunc();
    gl::blendFunc(blend.src, blend.dst);
    gl::bindTexture2D(m_sprite->getTexture()->getName());
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosColorTex);
    // With no buffer bound, the pointers below are read as client memory addresses rather than
    // offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const std::uint8_t*>(m_vertices.data());
    glVertexAttribPointer(
        gl::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), base + offsetof(QuadVertex, x));
    glVertexAttribPointer(gl::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
        base + offsetof(QuadVertex, u));
    glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
        base + offsetof(QuadVertex, color));
    glDrawArrays(m_type == Type::Bar ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN, 0,
        static_cast<GLsizei>(m_vertices.size()));
    gl::incrementDrawCalls();
}

} // namespace engine
