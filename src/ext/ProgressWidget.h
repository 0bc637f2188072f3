#pragma once

#include "ext/ExtProgressListener.h"
#include "ext/ProgressValue.h"

#include "engine/label/LabelBMFont.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"

// What ExtProgressBar and ExtProgressTime share: the value model, its animation tick and
// end event, the two images (a background and a fill of type Image, both children) and a
// bitmap-font label (a child, also retained while held, so a script that removes it
// elsewhere leaves no dangling pointer). Each widget draws the value in its own refresh()
// and names itself to scripts with Derived::kScriptTypeName. Main thread only.
template <class Derived, class Image> class ProgressWidget : public engine::Node {
public:
    // Only the reference is dropped: the children go with the node itself.
    ~ProgressWidget() override
    {
        if (m_labelBMFont)
            m_labelBMFont->release();
    }

    void update(float dt) override
    {
        if (!m_value.tick(dt)) {
            refresh();
            return;
        }
        refresh();
        unscheduleUpdate();
        endOfAnimation();
    }

    virtual void registerScriptBarHandler(int handler) { m_barHandler.set(handler); }
    virtual void unregisterScriptBarHandler() { m_barHandler.reset(); }
    int getScriptBarHandler() const { return m_barHandler.id(); }
    void setEndListener(ExtProgressListener* listener) { m_endListener = listener; }

    void setMaxValue(int max)
    {
        m_value.setMax(max);
        refresh();
    }
    int getMaxValue() const { return m_value.max(); }
    void setCurValue(int value, bool animate = true, float speed = 0.5f)
    {
        // A value set at once also ends a running animation: left ticking, it would
        // arrive at the new value on the next frame and send the end event after all.
        unscheduleUpdate();
        switch (m_value.set(value, animate, speed)) {
        case ProgressValue::Change::Shown:
            refresh();
            break;
        case ProgressValue::Change::Arrived:
            endOfAnimation();
            break;
        case ProgressValue::Change::Animating:
            scheduleUpdate();
            break;
        }
    }
    int getCurValue() const { return m_value.current(); }
    int getWantToValue() const { return m_value.target(); }

    void addLabelBMFont(engine::LabelBMFont* label) { holdLabel(m_labelBMFont, label); }
    void removeLabelBMFont() { dropLabel(m_labelBMFont); }
    engine::LabelBMFont* getLabelBMFont() const { return m_labelBMFont; }

protected:
    virtual void refresh() = 0;

    // Takes image as the background or fill slot, dropping the child it replaces.
    void replaceImage(Image*& slot, Image* image)
    {
        if (slot == image)
            return;
        if (slot && slot->getParent() == this)
            removeChild(slot, true);
        slot = image;
        if (slot && !slot->getParent())
            addChild(slot);
        refresh();
    }

    template <class Label> void holdLabel(Label*& slot, Label* label)
    {
        if (!label || label == slot)
            return;
        dropLabel(slot);
        label->retain();
        slot = label;
        if (label->getParent())
            label->removeFromParentAndCleanup(true);
        label->setPosition(engine::Point(m_contentSize.width / 2.f, m_contentSize.height / 2.f));
        addChild(label);
        // Shown at once rather than at the next value change.
        refresh();
    }

    template <class Label> static void dropLabel(Label*& slot)
    {
        if (!slot)
            return;
        Label* label = slot;
        slot = nullptr;
        label->removeFromParentAndCleanup(true);
        label->release();
    }

    Image* m_background = nullptr; // child
    Image* m_fill = nullptr; // child
    ProgressValue m_value;
    engine::LabelBMFont* m_labelBMFont = nullptr; // child, retained

private:
    void endOfAnimation()
    {
        // The listener or the handler may remove this widget from its parent.
        if (m_tellingEnd)
            return;
        engine::RetainGuard keep(this);
        m_tellingEnd = true;
        if (m_endListener)
            m_endListener->onProgressEnd(this);
        m_barHandler.call(engine::scriptObject(static_cast<Derived*>(this), Derived::kScriptTypeName));
        m_tellingEnd = false;
    }

    ExtProgressListener* m_endListener = nullptr; // not owned
    engine::ScriptHandler m_barHandler;
    // Set while the end of an animation is being told: an arrival at once from inside
    // (the handler setting the value it has) is not told again.
    bool m_tellingEnd = false;
};
