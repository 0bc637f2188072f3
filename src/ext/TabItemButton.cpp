/*
 * Ties two sprites to one selectable tab by switching their visibility. initWithSprites fills the
 * array in a fixed order, selected sprite first, and setSelected relies on those indices.
 */
#include "ext/TabItemButton.h"

#include "engine/sprite/Sprite.h"

using namespace engine;

TabItemButton::TabItemButton()
    : m_images(Array::createWithCapacity(2))
{
    // The array comes from a factory without ownership, so it is retained here to last until the
    // destructor.
    m_images->retain();
}

TabItemButton::~TabItemButton()
{
    m_images->removeAllObjects();
    m_images->release();
}

TabItemButton* TabItemButton::createWithSprites(Sprite* selectedImage, Sprite* normalImage)
{
    auto* item = new TabItemButton();
    if (!item->initWithSprites(selectedImage, normalImage)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool TabItemButton::initWithSprites(Sprite* selectedImage, Sprite* normalImage)
{
    if (!selectedImage || !normalImage)
        return false;
    // Emptied first so that a second init again leaves exactly two entries, the count setSelected
    // and setTouch test for.
    m_images->removeAllObjects();
    m_images->addObject(selectedImage);
    m_images->addObject(normalImage);
    setAnchorPoint(selectedImage->getAnchorPoint());
    setContentSize(selectedImage->getContentSize());
    setPosition(selectedImage->getPosition());
    setSelected(false);
    return true;
}

void TabItemButton::setSelected(bool selected)
{
    if (m_images->count() == 2) {
        static_cast<Node*>(m_images->objectAtIndex(0))->setVisible(selected);
        static_cast<Node*>(m_images->objectAtIndex(1))->setVisible(!selected);
    }
    m_selected = selected;
}

void TabItemButton::setTouch(bool touch)
{
    if (m_images->count() == 2)
        m_touch = touch;
}
