/*
 * Spreads the letters of a bitmap-font label by shifting its child nodes. The base initWithString
 * has to lay the letters out before setSpace runs, since setSpace moves the children it finds.
 */
#include "ext/ExpLabelBMFont.h"

#include "engine/base/Array.h"

using namespace engine;

ExpLabelBMFont* ExpLabelBMFont::createWithSpace(const char* text, const char* fontFile, float space)
{
    return create(text, fontFile, space, kAutomaticWidth, TextHAlignment::Left);
}

ExpLabelBMFont* ExpLabelBMFont::create(
    const char* text, const char* fontFile, float space, float width, TextHAlignment alignment)
{
    auto* label = new ExpLabelBMFont();
    if (!label->init(text, fontFile, space, width, alignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool ExpLabelBMFont::init(
    const char* text, const char* fontFile, float space, float width, TextHAlignment alignment)
{
    if (!text || !fontFile || !initWithString(text, fontFile, width, alignment, Point(0.f, 0.f)))
        return false;
    setSpace(space);
    return true;
}

void ExpLabelBMFont::setSpace(float space)
{
    // Holds the last value given, not the sum of repeated calls.
    m_space = space;
    Array* letters = getChildren();
    const unsigned count = letters->count();
    // Letter 0 stays in place. With space 2, letters 1, 2 and 3 move by 2, 4 and 6.
    for (unsigned i = 1; i < count; ++i) {
        auto* letter = static_cast<Node*>(letters->objectAtIndex(i));
        Point p = letter->getPosition();
        p.x += static_cast<float>(i) * space;
        letter->setPosition(p);
    }
}
