#pragma once

#include "engine/scene/ColorState.h"

namespace engine {

// The colour and opacity half of a coloured node class, on top of Base (Node, Layer, a
// batch node...): own colour and opacity kept apart from the displayed ones, cascading to
// children when enabled (off by default). After any change of the displayed colour or
// opacity, updateColor() runs: a subclass overrides it to push them to what it draws
// (its quad, its vertices, its letters or slices).
template <typename Base> class ColoredNode : public Base {
public:
    void setColor(const Color3B& color) override
    {
        m_color.setColor(this, color);
        updateColor();
    }
    const Color3B& getColor() const override { return m_color.realColor; }
    const Color3B& getDisplayedColor() const override { return m_color.displayedColor; }
    void setOpacity(std::uint8_t opacity) override
    {
        m_color.setOpacity(this, opacity);
        updateColor();
    }
    std::uint8_t getOpacity() const override { return m_color.realOpacity; }
    std::uint8_t getDisplayedOpacity() const override { return m_color.displayedOpacity; }
    void updateDisplayedColor(const Color3B& parentColor) override
    {
        m_color.updateDisplayedColor(this, parentColor);
        updateColor();
    }
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override
    {
        m_color.updateDisplayedOpacity(this, parentOpacity);
        updateColor();
    }
    bool isCascadeColorEnabled() const override { return m_color.cascadeColor; }
    bool isCascadeOpacityEnabled() const override { return m_color.cascadeOpacity; }
    void setCascadeColorEnabled(bool enabled) { m_color.cascadeColor = enabled; }
    void setCascadeOpacityEnabled(bool enabled) { m_color.cascadeOpacity = enabled; }

protected:
    // Runs after the displayed colour or opacity may have changed (the cascade to the
    // children is done by then). Nothing to draw here.
    virtual void updateColor() { }

    ColorState m_color;
};

} // namespace engine
