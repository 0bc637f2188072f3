#pragma once

#include "engine/label/LabelBMFont.h"

// A bitmap-font label with extra room between letters: letter i is moved right by
// i × space from where the layout put it. The spacing applies to the letters present
// when setSpace runs and adds to what is there (setSpace(2) twice moves letters by 4i);
// a later setString lays the letters out afresh without it. Main thread only.
class ExpLabelBMFont : public engine::LabelBMFont {
public:
    // Automatic width, left alignment.
    static ExpLabelBMFont* createWithSpace(const char* text, const char* fontFile, float space);
    static ExpLabelBMFont* create(
        const char* text, const char* fontFile, float space, float width, engine::TextHAlignment alignment);

    ExpLabelBMFont() = default;
    ~ExpLabelBMFont() override = default;

    bool init(
        const char* text, const char* fontFile, float space, float width, engine::TextHAlignment alignment);
    void setSpace(float space);
    float getSpace() const { return m_space; }

private:
    using engine::LabelBMFont::init;

    float m_space = 0.f;
};
