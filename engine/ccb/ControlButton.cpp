/*
 * Tracks one touch from press to release and turns it into control events for the registered
 * actions. touchBegan decides whether the button claims the touch, and the later callbacks do
 * nothing unless m_tracking is set. Disabling, hiding or leaving the scene clears that flag, so
 * the rest of the touch fires no event. Setters that change the title's text or font, the
 * background or the preferred size end in relayout, which owns the button's content size and
 * centres both children.
 */
#include "engine/ccb/ControlButton.h"

#include "engine/label/LabelTTF.h"
#include "engine/script/ScriptHandler.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/touch/Touch.h"

#include <algorithm>

namespace engine {

namespace {
bool s_scriptHandlersEnabled = false;
constexpr float kTitleMargin = 16.f;
} // namespace

void ControlButton::setScriptHandlersEnabled(bool enabled)
{
    s_scriptHandlersEnabled = enabled;
}
bool ControlButton::isScriptHandlersEnabled()
{
    return s_scriptHandlersEnabled;
}

ControlButton* ControlButton::create()
{
    return createAndInit(&ControlButton::init);
}

ControlButton::~ControlButton() = default;

bool ControlButton::init()
{
    if (!Layer::init())
        return false;
    // The button is placed by its centre, so the anchor point must count when it is positioned.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    // The size starts at zero and relayout supplies the real one once there is a title, a
    // background or a preferred size.
    setContentSize(Size());
    setTouchMode(TouchMode::OneByOne);
    setSwallowsTouches(true);
    setTouchPriority(kControlTouchPriority);
    setTouchEnabled(true);
    return true;
}

void ControlButton::addTargetWithAction(Ref* target, const ControlHandler& handler, unsigned events)
{
    // An empty handler or an empty event mask could not fire, so it is not stored. The same action
    // added twice is stored twice and fires twice.
    if (handler && events != 0)
        m_actions.push_back({ target, handler, events });
}

void ControlButton::setTitle(const std::string& title)
{
    // Stored before the label is made, so getTitle returns the new text even if that fails. A
    // later setTitle then tries again.
    m_title = title;
    if (!m_titleLabel) {
        m_titleLabel = LabelTTF::create(title, m_fontName, m_fontSize);
        if (!m_titleLabel)
            return;
        // A colour set before the first title exists is held in m_titleColor and applied here.
        m_titleLabel->setColor(m_titleColor);
        addChild(m_titleLabel, 1);
    } else {
        m_titleLabel->setString(title);
    }
    relayout();
}

void ControlButton::setTitleColor(const Color3B& color)
{
    m_titleColor = color;
    if (m_titleLabel)
        m_titleLabel->setColor(color);
}

void ControlButton::setTitleFont(const std::string& fontName, float fontSize)
{
    // An empty name or a size that is not positive leaves that setting as it was, so a caller can
    // change one without the other.
    if (!fontName.empty())
        m_fontName = fontName;
    if (fontSize > 0.f)
        m_fontSize = fontSize;
    if (m_titleLabel) {
        m_titleLabel->setFontName(m_fontName);
        m_titleLabel->setFontSize(m_fontSize);
        relayout();
    }
}

void ControlButton::setBackgroundSpriteFrame(SpriteFrame* frame)
{
    // The new background is made before the old one is removed, so a null frame or a failed load
    // keeps the present look.
    Scale9Sprite* background = frame ? Scale9Sprite::createWithSpriteFrame(frame, m_capInsets) : nullptr;
    if (!background)
        return;
    if (m_background)
        removeChild(m_background, true);
    m_background = background;
    addChild(m_background, 0);
    relayout();
}

void ControlButton::setBackgroundFile(const std::string& file)
{
    Scale9Sprite* background = Scale9Sprite::create(file, m_capInsets);
    if (!background)
        return;
    if (m_background)
        removeChild(m_background, true);
    m_background = background;
    addChild(m_background, 0);
    relayout();
}

void ControlButton::setCapInsets(const Rect& insets)
{
    m_capInsets = insets;
    // With no background yet the insets are just stored, and the next background is created with
    // them.
    if (m_background) {
        m_background->setCapInsets(insets);
        relayout();
    }
}

void ControlButton::setPreferredSize(const Size& size)
{
    m_preferredSize = size;
    relayout();
}

// Chooses the content size, then stretches the background to it and centres both children. A
// preferred size counts in full when both its sides are positive.
void ControlButton::relayout()
{
    Size size = m_preferredSize;
    if (size.width <= 0.f || size.height <= 0.f) {
        // The original size is used, not the current one, which an earlier relayout has stretched.
        // Otherwise the button could grow but not shrink back.
        if (m_background)
            size = m_background->getOriginalSize();
        if (m_titleLabel) {
            const Size title = m_titleLabel->getContentSize();
            // The title may widen the button beyond its background. For a 100 x 40 background and
            // a 120 x 30 title the result is 152 x 46, as the margin is added twice across and
            // once down.
            size.width = std::max(size.width, title.width + 2 * kTitleMargin);
            size.height = std::max(size.height, title.height + kTitleMargin);
        }
    }
    setContentSize(size);
    const Point centre(size.width / 2, size.height / 2);
    if (m_background) {
        m_background->setContentSize(size);
        m_background->setAnchorPoint(Point(0.5f, 0.5f));
        m_background->setPosition(centre);
    }
    if (m_titleLabel) {
        m_titleLabel->setAnchorPoint(Point(0.5f, 0.5f));
        m_titleLabel->setPosition(centre);
    }
}

void ControlButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Drops a touch in progress, so the finger lifting later fires neither an up nor a cancel
    // event.
    if (!enabled)
        resetTouch();
}

void ControlButton::setVisible(bool visible)
{
    Layer::setVisible(visible);
    if (!visible)
        resetTouch();
}

void ControlButton::resetTouch()
{
    m_tracking = false;
    m_highlighted = false;
}

void ControlButton::onExit()
{
    resetTouch();
    Layer::onExit();
}

bool ControlButton::isTouchInside(Touch* touch) const
{
    // Tested in the button's own space, where its area starts at (0, 0), so position, scale and
    // rotation need no handling here.
    const Point local = convertToNodeSpace(touch->getLocation());
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local);
}

bool ControlButton::touchBegan(Touch* touch, Event* event)
{
    (void)event;
    // A second touch is refused while one is being tracked.
    if (m_tracking || !m_enabled || !isRunning())
        return false;
    // A hidden ancestor hides the button although its own flag still says visible, so the whole
    // parent chain is checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    if (!isTouchInside(touch))
        return false;
    // State is set before the actions fire. A handler that disables or hides the button clears it
    // again, and that has to be the final word.
    m_tracking = true;
    m_highlighted = true;
    sendActionsForControlEvents(kControlEventTouchDown);
    return true;
}

void ControlButton::touchMoved(Touch* touch, Event* event)
{
    (void)event;
    // Sliding out removes the highlight but keeps the tracking, so sliding back in highlights the
    // button again.
    if (m_tracking)
        m_highlighted = isTouchInside(touch);
}

void ControlButton::touchEnded(Touch* touch, Event* event)
{
    (void)event;
    if (!m_tracking)
        return;
    // Worked out before the actions run, since a handler may move the button. The state is reset
    // first too, so a handler finds the button at rest.
    const bool inside = isTouchInside(touch);
    resetTouch();
    sendActionsForControlEvents(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void ControlButton::touchCancelled(Touch* touch, Event* event)
{
    (void)touch;
    (void)event;
    if (!m_tracking)
        return;
    resetTouch();
    sendActionsForControlEvents(kControlEventTouchCancel);
}

void ControlButton::sendActionsForControlEvents(unsigned event)
{
    // A handler may remove or release this button, or change its actions.
    RetainGuard alive(this);
    const std::vector<Action> snapshot = m_actions;
    for (const Action& action : snapshot) {
        // Masks are combined bits, so one action can answer several events.
        if ((action.events & event) == 0)
            continue;
        // An action with a script handler goes this way even while the switch is off, and its
        // native selector is then not tried.
        if (action.handler.script) {
            if (s_scriptHandlersEnabled)
                action.handler.script->call("", scriptObject(this, "ControlButton"));
        } else if (action.handler.selector && action.target) {
            (action.target->*action.handler.selector)(this, event);
        }
    }
}

} // namespace engine
