#pragma once

#include "engine/label/TextRenderer.h"
#include "engine/sprite/Sprite.h"

#include <string>

namespace engine {

// A sprite showing UTF-8 text rendered with a TrueType face (see findFontFace for how the
// font name is resolved). A change of text or text style lays the text out at once (the
// content size is right straight away) and leaves the pixels for later: the texture is
// rendered when the label is next drawn or its texture asked for, so a label changed
// several times a frame renders once and one never drawn never renders. A texture that
// something else holds as well (a sprite made from it) renders at once. The node colour
// and opacity tint it without re-rendering. The fill colour and the stroke
// (an outline of a colour and radius) are baked into the texture. Its content size is the
// dimensions when given, otherwise the text's size (plus the stroke on each side).
// Main thread only.
class LabelTTF : public Sprite {
public:
    static LabelTTF* create();
    // Null, with "LabelTTF: cannot find font <name>", when the font cannot be found.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
        const Size& dimensions, TextHAlignment hAlignment);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    LabelTTF();
    ~LabelTTF() override;
    bool init() override;
    virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize);
    virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    virtual void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_style.fontName; }
    void setFontSize(float fontSize);
    float getFontSize() const { return m_style.fontSize; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_style.dimensions; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return m_style.hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return m_style.vAlignment; }

    // The glyph colour in the texture (white by default); with update false the texture
    // waits for the next re-render.
    void setFontFillColor(const Color3B& color, bool updateTexture = false);
    const Color3B& getFontFillColor() const { return m_style.fillColor; }
    // Sizes above kMaxStrokeSize (64 points) draw that size, with a log line; NaN is
    // refused with a log line and changes nothing; a size of 0 or less draws no stroke.
    void enableStroke(const Color3B& color, float size, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    bool isStrokeEnabled() const { return m_style.stroke; }
    const Color3B& getStrokeColor() const { return m_style.strokeColor; }
    float getStrokeSize() const { return m_style.strokeSize; }

    // Lays out and renders the texture now (after a context loss, or when updates were
    // deferred).
    bool updateTexture();

    // The texture, rendered first when the text changed since.
    Texture2D* getTexture() const override;
    // Renders a pending text first.
    void draw() override;
    // Texture renders so far (uploads of a laid-out text).
    unsigned getRenderCount() const { return m_renderCount; }

private:
    // Lays the text out for the current style; the content size follows. The render waits.
    bool layOut();
    // The layout's image in points.
    Size layoutSize() const;
    // Turns the pending layout into the texture.
    bool renderPending();

    std::string m_text;
    TextStyle m_style;
    TextLayout m_layout; // the last layout; its storage is reused
    Texture2D* m_labelTexture = nullptr; // owned; also the sprite's texture
    bool m_renderPending = false; // m_layout is newer than the texture
    bool m_fontMissing = false;
    unsigned m_renderCount = 0;
};

} // namespace engine
