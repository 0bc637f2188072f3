#pragma once

#include "engine/scene/ColoredNode.h"
#include "engine/sprite/SpriteBatchNode.h"

#include <string>

namespace engine {

class BMFontConfiguration;

// Text drawn from a bitmap font (".fnt" text format plus its page image) as one sprite
// child per character, in text order: child i shows character i (newlines and characters
// the font lacks get invisible children), so letters can be moved one by one. Width -1
// (or 0) sizes the label to its longest line; a positive width wraps at spaces and aligns
// each line inside it. setString lays the letters out afresh. Retains its configuration.
// Main thread only.
class LabelBMFont : public ColoredNode<SpriteBatchNode> {
public:
    static constexpr float kAutomaticWidth = -1.f;

    static LabelBMFont* create();
    // Null (logged with the file name) when the font or its page image cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile);
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width,
        TextHAlignment alignment = TextHAlignment::Left, const Point& imageOffset = Point());

    LabelBMFont() = default;
    ~LabelBMFont() override;
    bool init() override;
    virtual bool initWithString(const std::string& text, const std::string& fntFile,
        float width = kAutomaticWidth, TextHAlignment alignment = TextHAlignment::Left,
        const Point& imageOffset = Point());

    virtual void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setWidth(float width);
    float getWidth() const { return m_width; }
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getAlignment() const { return m_alignment; }
    const std::string& getFntFile() const { return m_fntFile; }
    BMFontConfiguration* getConfiguration() const { return m_configuration; }

    // Drops the cached font configurations (labels keep theirs).
    static void purgeCachedData();

protected:
    void layoutLetters();
    // Each letter takes the label's displayed colour and opacity.
    void updateColor() override;

    std::string m_text;
    std::string m_fntFile;
    float m_width = kAutomaticWidth;
    TextHAlignment m_alignment = TextHAlignment::Left;
    Point m_imageOffset;
    BMFontConfiguration* m_configuration = nullptr;
};

} // namespace engine
