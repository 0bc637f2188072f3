#pragma once

#include "ext/ProgressValue.h"

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"

#include <string>

namespace engine {
class LabelBMFont;
class Scale9Sprite;
class SpriteFrame;
} // namespace engine

class ExtProgressListener;

// A horizontal bar of two nine-slice images: a background and a fill whose horizontal
// scale follows the value (see ProgressValue), with an optional bitmap-font label showing
// "current/max" at the centre. An animated change ticks every frame and ends with the bar
// handler, called with the bar. Images and the label are children; the label is also
// retained while held, so a script that removes it elsewhere leaves no dangling pointer.
// Main thread only.
class ExtProgressBar : public engine::Node {
public:
    static ExtProgressBar* create(const char* backgroundFile, const char* fillFile, const engine::Size& size);
    static ExtProgressBar* createWithFrameName(
        const char* backgroundFrame, const char* fillFrame, const engine::Size& size);
    static ExtProgressBar* createWithFrame(
        engine::SpriteFrame* background, engine::SpriteFrame* fill, const engine::Size& size);

    ExtProgressBar() = default;
    ~ExtProgressBar() override;

    void update(float dt) override;

    virtual bool initWithFile(const char* backgroundFile, const char* fillFile, const engine::Size& size);
    virtual bool initWithFrame(
        engine::SpriteFrame* background, engine::SpriteFrame* fill, const engine::Size& size);
    virtual engine::Scale9Sprite* getInnerScale9Sprite() const { return m_background; }
    virtual void setInnerScale9Sprite(engine::Scale9Sprite* sprite);
    virtual engine::Scale9Sprite* getOuterScale9Sprite() const { return m_fill; }
    virtual void setOuterScale9Sprite(engine::Scale9Sprite* sprite);
    virtual void registerScriptBarHandler(int handler) { m_barHandler.set(handler); }
    virtual void unregisterScriptBarHandler() { m_barHandler.reset(); }

    bool initExtProgressBar(const engine::Size& size);

    void setMaxValue(int max);
    int getMaxValue() const { return m_value.max(); }
    void setCurValue(int value, bool animate = true, float speed = 0.5f);
    int getCurValue() const { return m_value.current(); }
    int getWantToValue() const { return m_value.target(); }
    void setOrientation(float n);

    void addLabelBMFont(engine::LabelBMFont* label);
    void removeLabelBMFont();
    engine::LabelBMFont* getLabelBMFont() const { return m_label; }

    void setEndListener(ExtProgressListener* listener) { m_endListener = listener; }
    int getScriptBarHandler() const { return m_barHandler.id(); }

private:
    void refresh();
    void endOfAnimation();
    void replaceImage(engine::Scale9Sprite*& slot, engine::Scale9Sprite* sprite);

    engine::Scale9Sprite* m_background = nullptr; // child
    engine::Scale9Sprite* m_fill = nullptr; // child
    ProgressValue m_value;
    ExtProgressListener* m_endListener = nullptr; // not owned
    engine::ScriptHandler m_barHandler;
    // Set while the end of an animation is being told: an arrival at once from inside
    // (the handler setting the value it has) is not told again.
    bool m_tellingEnd = false;
    engine::LabelBMFont* m_label = nullptr; // child, retained
};
