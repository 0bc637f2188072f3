#pragma once

#include "engine/scene/BlendProtocol.h"
#include "engine/scene/LayerRGBA.h"

#include <cstdint>

// A five-attribute radar chart: a pentagon whose corners lie on five spokes at fractions
// (percentages) of the radius, each corner a fixed colour blending to white at the
// centre. The layer is always square (the larger side); the layer's opacity applies to
// every vertex, its RGB colour is stored only. Each of the five wedges is drawn once, so
// a translucent chart blends evenly, with 16-bit indices (GL ES 2 core has no 32-bit
// ones). Main thread only.
class LayerColorExt : public engine::LayerRGBA, public engine::BlendProtocol {
public:
    enum { kCorners = 5, kCentre = 5, kVertices = 6, kIndices = 15 };

    // Colour (0, 0, 0, 0) over the window size.
    static LayerColorExt* create();
    static LayerColorExt* node() { return create(); }
    static LayerColorExt* create(const engine::Color4B& color, float width, float height);
    static LayerColorExt* create(const engine::Color4B& color);
    static LayerColorExt* layerWithColor(const engine::Color4B& color, float width, float height)
    {
        return create(color, width, height);
    }
    static LayerColorExt* layerWithColor(const engine::Color4B& color) { return create(color); }

    LayerColorExt() = default;
    ~LayerColorExt() override = default;

    bool init() override;
    void setColor(const engine::Color3B& color) override { m_rgb = color; }
    void setContentSize(const engine::Size& size) override;
    void setOpacity(std::uint8_t opacity) override;
    void draw() override;
    std::uint8_t getOpacity() const override { return m_opacity; }
    const engine::Color3B& getColor() const override { return m_rgb; }
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() const override { return false; }

    virtual bool initWithColor(const engine::Color4B& color, float width, float height);
    virtual bool initWithColor(const engine::Color4B& color);
    const engine::BlendFunc& getBlendFunc() const override { return m_blendFunc; }
    void setBlendFunc(const engine::BlendFunc& blend) override { m_blendFunc = blend; }
    void updateColor() override;

    void changeWidth(float width) { setContentSize(engine::Size(width, m_contentSize.height)); }
    void changeHeight(float height) { setContentSize(engine::Size(m_contentSize.width, height)); }
    void changeWidthAndHeight(float width, float height) { setContentSize(engine::Size(width, height)); }
    void setPercentage(float p0, float p1, float p2, float p3, float p4);

    // Corners 0 to 4, then the centre, in the layer's space; one colour each (0..1).
    const engine::Point* getVertices() const { return m_vertices; }
    const engine::Color4F* getVertexColors() const { return m_colors; }
    const float* getPercentages() const { return m_percentages; }
    const std::uint16_t* getIndices() const { return m_indices; }

private:
    engine::Point m_vertices[kVertices];
    engine::Color4F m_colors[kVertices];
    float m_percentages[kCorners] = { 1.f, 1.f, 1.f, 1.f, 1.f };
    // Five wedges around the centre, each corner to its neighbour on the rim
    // (0 bottom left, 1 bottom right, 3 right, 4 top, 2 left).
    std::uint16_t m_indices[kIndices] = { 0, 1, 5, 1, 3, 5, 3, 4, 5, 4, 2, 5, 2, 0, 5 };
    std::uint8_t m_opacity = 0;
    engine::Color3B m_rgb { 0, 0, 0 };
    engine::BlendFunc m_blendFunc { 1, 0x0303 }; // (one, one minus source alpha)
};
