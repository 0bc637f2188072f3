#pragma once

#include "engine/renderer/Quad.h"
#include "engine/scene/NodeRGBA.h"

#include <vector>

namespace engine {

class Sprite;

// Shows part of a sprite by a percentage (0..100). Bar: the visible rectangle grows from
// the midpoint (normalised) along the axes the bar change rate selects (1 = grows with the
// percentage, 0 = always full). Radial: a clockwise sweep from twelve o'clock around the
// midpoint. The content size is the sprite's; the sprite is retained, not a child.
// Main thread only.
class ProgressTimer : public NodeRGBA {
public:
    enum class Type { Radial = 0, Bar = 1 };

    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer() = default;
    ~ProgressTimer() override;
    virtual bool initWithSprite(Sprite* sprite);

    void setType(Type type);
    Type getType() const { return m_type; }
    void setPercentage(float percentage); // clamped to 0..100
    float getPercentage() const { return m_percentage; }
    void setMidpoint(const Point& midpoint); // clamped to 0..1
    const Point& getMidpoint() const { return m_midpoint; }
    void setBarChangeRate(const Point& rate);
    const Point& getBarChangeRate() const { return m_barChangeRate; }
    // Radial only: sweep anticlockwise.
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return m_reverse; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return m_sprite; }

    void setColor(const Color3B& color) override;
    void setOpacity(std::uint8_t opacity) override;

    void draw() override;

    // The triangles (bar: a strip of four; radial: a fan) last built, in node space.
    const std::vector<QuadVertex>& getVertices() const { return m_vertices; }

private:
    void updateVertices();
    QuadVertex vertexAt(float s, float t) const;

    Sprite* m_sprite = nullptr;
    Type m_type = Type::Radial;
    float m_percentage = 0.f;
    Point m_midpoint { 0.5f, 0.5f };
    Point m_barChangeRate { 1.f, 1.f };
    bool m_reverse = false;
    std::vector<QuadVertex> m_vertices;
};

} // namespace engine
