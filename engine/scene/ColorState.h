#pragma once

#include "engine/math/Geometry.h"

namespace engine {

class Node;

// Own colour and opacity kept apart from the displayed ones (own × what the parents
// cascade down). Shared by NodeRGBA and LayerRGBA, which cannot share a base.
struct ColorState {
    Color3B realColor;
    Color3B displayedColor;
    std::uint8_t realOpacity = 255;
    std::uint8_t displayedOpacity = 255;
    bool cascadeColor = false;
    bool cascadeOpacity = false;

    // Sets the own colour, recomputes the displayed one from the parent's and, when
    // cascading, pushes it down to the node's children.
    void setColor(Node* self, const Color3B& color);
    void setOpacity(Node* self, std::uint8_t opacity);
    void updateDisplayedColor(Node* self, const Color3B& parentColor);
    void updateDisplayedOpacity(Node* self, std::uint8_t parentOpacity);
};

} // namespace engine
