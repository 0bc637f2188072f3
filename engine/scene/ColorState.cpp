/*
 * Computes displayed colour and opacity as the own value times the parent's. A setter starts from
 * the node's parent; a cascading node then hands its displayed value to its children through their
 * virtual methods, so a change travels down until it meets a node that does not cascade.
 */
#include "engine/scene/ColorState.h"

#include "engine/scene/Node.h"

namespace engine {

namespace {
// 255 acts as one and the division rounds down: 128 with 128 gives 16384 / 255 = 64.
std::uint8_t mul(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(a) * b / 255u);
}
}

void ColorState::setColor(Node* self, const Color3B& color)
{
    realColor = color;
    // Only a cascading parent passes its colour down.
    Node* parent = self->getParent();
    updateDisplayedColor(
        self, parent && parent->isCascadeColorEnabled() ? parent->getDisplayedColor() : Color3B {});
}

void ColorState::setOpacity(Node* self, std::uint8_t opacity)
{
    realOpacity = opacity;
    Node* parent = self->getParent();
    // With no cascading parent, 255 leaves the own opacity as the displayed one.
    updateDisplayedOpacity(self,
        parent && parent->isCascadeOpacityEnabled() ? parent->getDisplayedOpacity() : std::uint8_t { 255 });
}

void ColorState::updateDisplayedColor(Node* self, const Color3B& parentColor)
{
    displayedColor = { mul(realColor.r, parentColor.r), mul(realColor.g, parentColor.g),
        mul(realColor.b, parentColor.b) };
    if (cascadeColor)
        for (Ref* child : *self->getChildren())
            static_cast<Node*>(child)->updateDisplayedColor(displayedColor);
}

void ColorState::updateDisplayedOpacity(Node* self, std::uint8_t parentOpacity)
{
    displayedOpacity = mul(realOpacity, parentOpacity);
    if (cascadeOpacity)
        for (Ref* child : *self->getChildren())
            static_cast<Node*>(child)->updateDisplayedOpacity(displayedOpacity);
}

} // namespace engine
