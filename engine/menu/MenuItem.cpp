/*
 * Keeps the state of a menu entry and turns it into a look and into handler calls. selected,
 * unselected and setEnabled change the flags and then call the virtual updateImages, which the
 * sprite item answers by choosing one image node and the label item by recolouring and scaling its
 * text. activate runs up to three handlers in a fixed order and does not change the flags itself.
 * The image and label nodes are added as children and also kept as plain pointers.
 */
#include "engine/menu/MenuItem.h"

#include "engine/label/LabelTTF.h"
#include "engine/script/ScriptHandler.h"

namespace engine {

MenuItem* MenuItem::create()
{
    return createAndInit(&MenuItem::init);
}

bool MenuItem::init()
{
    if (!NodeRGBA::init())
        return false;
    setAnchorPoint(Point(0.5f, 0.5f));
    return true;
}

void MenuItem::setHandler(Ref* target, const ControlHandler& handler)
{
    m_target = target;
    m_handler = handler;
}

void MenuItem::activate()
{
    if (!m_enabled)
        return;
    // A handler may remove or release this item, or replace its handlers.
    RetainGuard alive(this);
    // Copies keep the running callback alive if it replaces itself, and the bound handler that
    // runs is the one set when activation began.
    const Callback callback = m_callback;
    const ControlHandler handler = m_handler;
    Ref* target = m_target;
    if (callback)
        callback(this);
    // Read from the member rather than a copy, so a change the callback made to the tap handler
    // counts here.
    if (m_scriptTap)
        m_scriptTap.call(scriptObject(this, scriptTypeName()));
    // A script function wins over a member function when both are bound.
    if (handler.script)
        handler.script->call("", scriptObject(this, scriptTypeName()));
    else if (handler.selector && target)
        (target->*handler.selector)(this, kControlEventTouchUpInside);
}

void MenuItem::selected()
{
    m_selected = true;
    updateImages();
}

void MenuItem::unselected()
{
    m_selected = false;
    updateImages();
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Clearing the flag keeps the item from looking selected when it is enabled again.
    if (!enabled)
        m_selected = false;
    updateImages();
}

Rect MenuItem::rect() const
{
    return boundingBox();
}

// --- MenuItemSprite ---------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return createAndInit(&MenuItemSprite::initWithNormalSprite, normal, selected, disabled);
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled)
{
    if (!MenuItem::init())
        return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replace(Node*& slot, Node* image)
{
    // Setting the node already held must do nothing: removing it first could free it before it is
    // added back.
    if (image == slot)
        return;
    if (slot)
        removeChild(slot, true);
    slot = image;
    if (slot) {
        // With anchor and position both at zero, the image starts at the item's own origin.
        slot->setAnchorPoint(Point(0.f, 0.f));
        slot->setPosition(Point(0.f, 0.f));
        addChild(slot);
    }
    // Run after each swap, so the new node gets the visibility that the current state calls for.
    updateImages();
}

void MenuItemSprite::setNormalImage(Node* image)
{
    // A null image empties the slot but leaves the item at its earlier size.
    replace(m_normal, image);
    if (m_normal)
        setContentSize(m_normal->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    replace(m_selectedImage, image);
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    replace(m_disabled, image);
}

void MenuItemSprite::updateImages()
{
    // One image shows; the normal one stands in for a missing selected or disabled one.
    Node* shown = m_normal;
    // A disabled item without a disabled image falls through to the normal one, even if m_selected
    // is set.
    if (!m_enabled && m_disabled)
        shown = m_disabled;
    else if (m_enabled && m_selected && m_selectedImage)
        shown = m_selectedImage;
    for (Node* image : { m_normal, m_selectedImage, m_disabled })
        if (image)
            image->setVisible(image == shown);
}

// --- MenuItemLabel ----------------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(const std::string& text, const std::string& fontName, float fontSize)
{
    auto* item = new MenuItemLabel();
    // A failed item is deleted here; a good one is autoreleased, so the caller must retain it to
    // keep it.
    if (!item->initWithText(text, fontName, fontSize)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemLabel::initWithText(const std::string& text, const std::string& fontName, float fontSize)
{
    if (!MenuItem::init())
        return false;
    m_label = LabelTTF::create(text, fontName, fontSize);
    if (!m_label)
        return false;
    m_label->setAnchorPoint(Point(0.f, 0.f));
    addChild(m_label);
    // The size has to be set before updateImages, which centres the label by it.
    fit();
    updateImages();
    return true;
}

void MenuItemLabel::fit()
{
    if (m_label)
        setContentSize(m_label->getContentSize());
}

void MenuItemLabel::setString(const std::string& text)
{
    if (!m_label)
        return;
    m_label->setString(text);
    fit();
}

void MenuItemLabel::setDisabledColor(const Color3B& color)
{
    m_disabledColor = color;
    updateImages();
}

void MenuItemLabel::setLabelColor(const Color3B& color)
{
    m_labelColor = color;
    updateImages();
}

void MenuItemLabel::updateImages()
{
    // State changes may arrive before initWithText has made the label.
    if (!m_label)
        return;
    m_label->setColor(m_enabled ? m_labelColor : m_disabledColor);
    // The label grows about the item's centre, so the touch area stays the item's own.
    const Size size = getContentSize();
    // A selected label of 100 by 20 is centred at (50, 10) and drawn at 120 by 24, while the item
    // stays 100 by 20.
    const float scale = m_enabled && m_selected ? kSelectedScale : 1.f;
    m_label->setAnchorPoint(Point(0.5f, 0.5f));
    m_label->setPosition(Point(size.width / 2.f, size.height / 2.f));
    m_label->setScale(scale);
}

} // namespace engine
