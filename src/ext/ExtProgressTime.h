#pragma once

#include "ext/ProgressWidget.h"

namespace engine {
class LabelTTF;
class ProgressTimer;
class SpriteFrame;
} // namespace engine

// The same value model as ExtProgressBar, drawn with two bar progress timers (a full
// background and a fill growing from the left), with optional bitmap-font and TrueType
// labels showing "current/max". pause() and resume() stop and restart its tick and
// actions.
class ExtProgressTime : public ProgressWidget<ExtProgressTime, engine::ProgressTimer> {
public:
    static constexpr const char* kScriptTypeName = "ExtProgressTime";

    static ExtProgressTime* create(const char* backgroundFile, const char* fillFile);
    static ExtProgressTime* createWithFrameName(const char* backgroundFrame, const char* fillFrame);
    static ExtProgressTime* createWithFrame(engine::SpriteFrame* background, engine::SpriteFrame* fill);

    ExtProgressTime() = default;
    ~ExtProgressTime() override;

    virtual bool initWithFile(const char* backgroundFile, const char* fillFile);
    virtual bool initWithFrame(engine::SpriteFrame* background, engine::SpriteFrame* fill);
    virtual engine::ProgressTimer* getInnerProgress() const { return m_background; }
    virtual void setInnerProgress(engine::ProgressTimer* timer);
    virtual engine::ProgressTimer* getOuterProgress() const { return m_fill; }
    virtual void setOuterProgress(engine::ProgressTimer* timer);

    bool initExtProgressTime();

    void addLabelTTF(engine::LabelTTF* label);
    void removeLabelTTF();
    engine::LabelTTF* getLabelTTF() const { return m_labelTTF; }

    void pause() { pauseSchedulerAndActions(); }
    void resume() { resumeSchedulerAndActions(); }

protected:
    void refresh() override;

private:
    engine::LabelTTF* m_labelTTF = nullptr; // child, retained
};
