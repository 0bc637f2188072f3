#pragma once

#include "engine/scene/BlendProtocol.h"
#include "engine/scene/LayerRGBA.h"

namespace engine {

// A layer that fills its content rectangle with its colour and opacity, blended with
// its blend function.
class LayerColor : public LayerRGBA, public BlendProtocol {
public:
    static constexpr unsigned kGLSrcAlpha = 0x0302;
    static constexpr unsigned kGLOneMinusSrcAlpha = 0x0303;

    // Transparent black over the window size.
    static LayerColor* create();
    // Over the window size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void setContentSize(const Size& size) override;
    void changeWidth(float width) { setContentSize(Size(width, m_contentSize.height)); }
    void changeHeight(float height) { setContentSize(Size(m_contentSize.width, height)); }

    void setBlendFunc(const BlendFunc& blend) override { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    // Corner positions (bottom-left, bottom-right, top-left, top-right) in the layer's
    // own space and their colour (displayed colour and opacity, 0..1), ready for a
    // 4-vertex triangle strip.
    const Point* getSquareVertices() const { return m_squareVertices; }
    const Color4F* getSquareColors() const { return m_squareColors; }

    void draw() override;

protected:
    void updateColor() override;

    BlendFunc m_blendFunc { kGLSrcAlpha, kGLOneMinusSrcAlpha };
    Point m_squareVertices[4];
    Color4F m_squareColors[4];
};

} // namespace engine
