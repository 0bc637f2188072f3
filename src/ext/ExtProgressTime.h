#pragma once

#include "ext/ProgressValue.h"

#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"

namespace engine {
class LabelBMFont;
class LabelTTF;
class ProgressTimer;
class SpriteFrame;
} // namespace engine

class ExtProgressListener;

// The same value model as ExtProgressBar, drawn with two bar progress timers (a full
// background and a fill growing from the left), with optional bitmap-font and TrueType
// labels showing "current/max". Timers and labels are children; labels are also retained
// while held. pause() and resume() stop and restart its tick and actions. Main thread only.
class ExtProgressTime : public engine::Node {
public:
    static ExtProgressTime* create(const char* backgroundFile, const char* fillFile);
    static ExtProgressTime* createWithFrameName(const char* backgroundFrame, const char* fillFrame);
    static ExtProgressTime* createWithFrame(engine::SpriteFrame* background, engine::SpriteFrame* fill);

    ExtProgressTime() = default;
    ~ExtProgressTime() override;

    void update(float dt) override;

    virtual bool initWithFile(const char* backgroundFile, const char* fillFile);
    virtual bool initWithFrame(engine::SpriteFrame* background, engine::SpriteFrame* fill);
    virtual engine::ProgressTimer* getInnerProgress() const { return m_background; }
    virtual void setInnerProgress(engine::ProgressTimer* timer);
    virtual engine::ProgressTimer* getOuterProgress() const { return m_fill; }
    virtual void setOuterProgress(engine::ProgressTimer* timer);
    virtual void registerScriptBarHandler(int handler) { m_barHandler.set(handler); }
    virtual void unregisterScriptBarHandler() { m_barHandler.reset(); }

    bool initExtProgressTime();

    void setMaxValue(int max);
    int getMaxValue() const { return m_value.max(); }
    void setCurValue(int value, bool animate = true, float speed = 0.5f);
    int getCurValue() const { return m_value.current(); }
    int getWantToValue() const { return m_value.target(); }

    void addLabelBMFont(engine::LabelBMFont* label);
    void removeLabelBMFont();
    void addLabelTTF(engine::LabelTTF* label);
    void removeLabelTTF();
    engine::LabelBMFont* getLabelBMFont() const { return m_labelBMFont; }
    engine::LabelTTF* getLabelTTF() const { return m_labelTTF; }

    void pause() { pauseSchedulerAndActions(); }
    void resume() { resumeSchedulerAndActions(); }

    void setEndListener(ExtProgressListener* listener) { m_endListener = listener; }
    int getScriptBarHandler() const { return m_barHandler.id(); }

private:
    void refresh();
    void endOfAnimation();
    void replaceTimer(engine::ProgressTimer*& slot, engine::ProgressTimer* timer);
    template <class Label> void holdLabel(Label*& slot, Label* label);
    template <class Label> void dropLabel(Label*& slot);

    engine::ProgressTimer* m_background = nullptr; // child
    engine::ProgressTimer* m_fill = nullptr; // child
    ProgressValue m_value;
    ExtProgressListener* m_endListener = nullptr; // not owned
    engine::ScriptHandler m_barHandler;
    // Set while the end of an animation is being told: an arrival at once from inside
    // (the handler setting the value it has) is not told again.
    bool m_tellingEnd = false;
    engine::LabelBMFont* m_labelBMFont = nullptr; // child, retained
    engine::LabelTTF* m_labelTTF = nullptr; // child, retained
};
