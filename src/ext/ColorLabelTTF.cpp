/*
 * Builds a node around one engine text label, which is the node's only content. create returns
 * null when init fails, and later text changes go straight to the child.
 */
#include "ext/ColorLabelTTF.h"

#include "engine/label/LabelTTF.h"

using namespace engine;

ColorLabelTTF* ColorLabelTTF::create(
    const char* text, const char* fontName, float fontSize, const Size& dimensions)
{
    auto* node = new ColorLabelTTF();
    if (!node->init(text, fontName, fontSize, dimensions)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool ColorLabelTTF::init(const char* text, const char* fontName, float fontSize, const Size& dimensions)
{
    // The null checks run before any engine call; a failed init leaves m_label null.
    if (!text || !fontName || !Node::init())
        return false;
    m_label = LabelTTF::create(
        text, fontName, fontSize, dimensions, TextHAlignment::Left, TextVAlignment::Center);
    if (!m_label)
        return false;
    m_label->setDimensions(dimensions);
    addChild(m_label, 1);
    m_label->setAnchorPoint(Point(0.f, 0.5f));
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    // Copied once, here: setString does not touch the node's own content size.
    setContentSize(m_label->getContentSize());
    return true;
}

void ColorLabelTTF::setString(const char* text)
{
    if (m_label && text)
        m_label->setString(text);
}
