#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {
class LabelTTF;
}

// A node holding one TrueType label of fixed dimensions, left-aligned and vertically
// centred, anchored at its left middle on the node's origin. Main thread only.
class ColorLabelTTF : public engine::Node {
public:
    static ColorLabelTTF* create(
        const char* text, const char* fontName, float fontSize, const engine::Size& dimensions);

    ColorLabelTTF() = default;
    ~ColorLabelTTF() override = default;

    bool init(const char* text, const char* fontName, float fontSize, const engine::Size& dimensions);
    void setString(const char* text);
    engine::LabelTTF* getLabel() const { return m_label; }

private:
    using engine::Node::init;

    engine::LabelTTF* m_label = nullptr; // child
};
