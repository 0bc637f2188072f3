#pragma once

#include "engine/scene/ColorState.h"
#include "engine/scene/Layer.h"

namespace engine {

// A layer with its own colour and opacity (see NodeRGBA).
class LayerRGBA : public Layer {
public:
    static LayerRGBA* create();

    void setColor(const Color3B& color) override { m_color.setColor(this, color); }
    const Color3B& getColor() const override { return m_color.realColor; }
    const Color3B& getDisplayedColor() const override { return m_color.displayedColor; }
    void setOpacity(std::uint8_t opacity) override { m_color.setOpacity(this, opacity); }
    std::uint8_t getOpacity() const override { return m_color.realOpacity; }
    std::uint8_t getDisplayedOpacity() const override { return m_color.displayedOpacity; }
    void updateDisplayedColor(const Color3B& parentColor) override
    {
        m_color.updateDisplayedColor(this, parentColor);
    }
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override
    {
        m_color.updateDisplayedOpacity(this, parentOpacity);
    }
    bool isCascadeColorEnabled() const override { return m_color.cascadeColor; }
    bool isCascadeOpacityEnabled() const override { return m_color.cascadeOpacity; }
    void setCascadeColorEnabled(bool enabled) { m_color.cascadeColor = enabled; }
    void setCascadeOpacityEnabled(bool enabled) { m_color.cascadeOpacity = enabled; }

protected:
    ColorState m_color;
};

} // namespace engine
