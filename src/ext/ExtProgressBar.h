#pragma once

#include "ext/ProgressWidget.h"

#include "engine/math/Geometry.h"

namespace engine {
class Scale9Sprite;
class SpriteFrame;
} // namespace engine

// A horizontal bar of two nine-slice images: a background and a fill whose horizontal
// scale follows the value (see ProgressValue), with an optional bitmap-font label showing
// "current/max" at the centre. An animated change ticks every frame and ends with the bar
// handler, called with the bar.
class ExtProgressBar : public ProgressWidget<ExtProgressBar, engine::Scale9Sprite> {
public:
    static constexpr const char* kScriptTypeName = "ExtProgressBar";

    static ExtProgressBar* create(const char* backgroundFile, const char* fillFile, const engine::Size& size);
    static ExtProgressBar* createWithFrameName(
        const char* backgroundFrame, const char* fillFrame, const engine::Size& size);
    static ExtProgressBar* createWithFrame(
        engine::SpriteFrame* background, engine::SpriteFrame* fill, const engine::Size& size);

    ExtProgressBar() = default;

    virtual bool initWithFile(const char* backgroundFile, const char* fillFile, const engine::Size& size);
    virtual bool initWithFrame(
        engine::SpriteFrame* background, engine::SpriteFrame* fill, const engine::Size& size);
    virtual engine::Scale9Sprite* getInnerScale9Sprite() const { return m_background; }
    virtual void setInnerScale9Sprite(engine::Scale9Sprite* sprite);
    virtual engine::Scale9Sprite* getOuterScale9Sprite() const { return m_fill; }
    virtual void setOuterScale9Sprite(engine::Scale9Sprite* sprite);

    bool initExtProgressBar(const engine::Size& size);
    void setOrientation(float n);

protected:
    void refresh() override;
};
