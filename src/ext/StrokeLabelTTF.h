#pragma once

#include "engine/label/TextRenderer.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {
class LabelTTF;
class RenderTexture;
class Sprite;
} // namespace engine

// A TrueType label with an outline, baked into one texture: 24 copies of the label in
// the stroke colour, added around a circle of the stroke radius, and the label itself on
// top, drawn into a render target once; afterwards only the baked sprite is drawn. It
// bakes again only when the text, colour, stroke or anchor change, into the same target
// while the baked size stays the same. The label is the text
// source, held by one reference and not a child (except as the fallback below).
// When no render target can be made (an empty text without stroke, a size beyond GL's
// limit) "create render texture failed !!!!" is logged and the plain label is shown
// instead, until a later bake succeeds. After a GL context loss ("event_come_to_foreground",
// posted once textures are reloaded) it bakes again, as the baked texture is lost.
// Main (GL) thread only.
class StrokeLabelTTF : public engine::Node {
public:
    static constexpr float kDefaultStrokeSize = 1.5f;

    // Stroke 1.5 in black, centred horizontally, top-aligned.
    static StrokeLabelTTF* create(const char* text, const char* fontName, float fontSize);
    static StrokeLabelTTF* create(const char* text, const char* fontName, float fontSize, float strokeSize,
        const engine::Color3B& strokeColor, engine::TextHAlignment hAlignment,
        engine::TextVAlignment vAlignment);
    // Puts a stroked copy of label where it is, in its parent, and removes label (with
    // cleanup). Null when label is null or has no parent.
    static StrokeLabelTTF* createWithLabelTTF(
        engine::LabelTTF* label, float strokeSize, const engine::Color3B& color);

    StrokeLabelTTF();
    ~StrokeLabelTTF() override;

    bool initWithString(const char* text, const char* fontName, float fontSize, float strokeSize,
        const engine::Color3B& strokeColor, engine::TextHAlignment hAlignment,
        engine::TextVAlignment vAlignment);

    // The text colour (not the stroke's); bakes again when it changes.
    void setColor(const engine::Color3B& color) override;
    // Bakes again when the text differs (byte comparison).
    void setString(const char* text);
    void setStrokeColor(const engine::Color3B& color);
    // Negative sizes are taken as 0.
    void setStrokeSize(float size);
    // The baked sprite's anchor; the node's own anchor point is left as it is.
    void setAnchorPoint(const engine::Point& anchor) override;

    float getStrokeSize() const { return m_strokeSize; }
    const engine::Color3B& getStrokeColor() const { return m_strokeColor; }
    engine::LabelTTF* getLabel() const { return m_label; }
    engine::Sprite* getStrokeSprite() const { return m_strokeSprite; }
    // Bakes done so far, failed ones included.
    unsigned getBakeCount() const { return m_bakeCount; }

    // Draws the outline afresh (for instance after a GL context loss).
    void updateStroke();

private:
    void adoptLabel(engine::LabelTTF* label);
    void comeToForeground(engine::Ref* object);

    float m_strokeSize = 1.f;
    engine::Color3B m_strokeColor { 0, 0, 0 };
    engine::Sprite* m_strokeSprite = nullptr; // child, showing m_target's texture
    engine::LabelTTF* m_label = nullptr; // retained; a child only while shown as the fallback
    engine::Point m_anchor { 0.5f, 0.5f };
    engine::RenderTexture* m_target = nullptr; // retained; kept while the baked size stays
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    unsigned m_bakeCount = 0;
};
