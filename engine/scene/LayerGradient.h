#pragma once

#include "engine/scene/LayerColor.h"

namespace engine {

// A colour layer whose fill runs from a start colour and opacity to an end colour and
// opacity along a direction vector (the default (0, -1) runs from the top edge down to
// the bottom edge). The corner furthest back along the vector takes the start values,
// the one furthest along it the end values, and the rest their projection in between;
// the GPU interpolates across the quad. The layer's own colour and opacity (white and
// opaque unless set, cascaded from parents) tint both ends.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Point& vector);

    bool init() override;
    using LayerColor::initWithColor;
    bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Point& vector);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return m_startColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(std::uint8_t opacity);
    std::uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(std::uint8_t opacity);
    std::uint8_t getEndOpacity() const { return m_endOpacity; }
    // A zero vector falls back to the default (a direction is needed to project on).
    void setVector(const Point& vector);
    const Point& getVector() const { return m_vector; }

    void setContentSize(const Size& size) override;

protected:
    void updateColor() override;

private:
    Color3B m_startColor { 0, 0, 0 };
    Color3B m_endColor { 0, 0, 0 };
    std::uint8_t m_startOpacity = 255;
    std::uint8_t m_endOpacity = 255;
    Point m_vector { 0.f, -1.f };
};

} // namespace engine
