#pragma once

#include "engine/label/LabelTTF.h"
#include "engine/script/ScriptHandler.h"

#include <string>

// A TrueType label that counts whole seconds down to zero and shows what is left as a
// clock ("%02ld:%02ld:%02ld", hours not limited to 24) or, with show type 1, in Chinese
// day, hour, minute and second units. Every interval it subtracts the interval from the
// time (truncated) and calls the step handler with (label, interval); when the time
// reaches 0 it stops all its scheduled callbacks and calls the end handler with
// (label, "end") instead. Times are computed in double so that large ones lose no
// seconds. Main thread only.
class ExtCountdownLabel : public engine::LabelTTF {
public:
    // An interval that is not positive (or not a number) is taken as 1 second: otherwise
    // the label would step every frame and never end.
    static constexpr float kDefaultInterval = 1.f;

    static ExtCountdownLabel* create(int time, float interval);

    ExtCountdownLabel() = default;
    ~ExtCountdownLabel() override = default;

    void update(float dt) override;

    virtual bool init(long time, float interval);
    virtual void registerScriptTapHandler(int handler) { m_endHandler.set(handler); }
    virtual void unregisterScriptTapHandler() { m_endHandler.reset(); }
    virtual void registerScriptTimeHandler(int handler) { m_stepHandler.set(handler); }
    virtual void unregisterScriptTimeHandler() { m_stepHandler.reset(); }

    void setShowType(int type) { m_showType = type; }
    int getShowType() const { return m_showType; }
    // Restarts the countdown from t seconds (negative: 0, which ends at the next tick).
    void setTime(long t);
    long getTime() const { return m_time; }
    float getInterval() const { return m_interval; }
    int getScriptTapHandler() const { return m_endHandler.id(); }
    int getScriptTimeHandler() const { return m_stepHandler.id(); }

    // The text for t seconds in the given show type.
    static std::string formatTime(long t, int showType);

private:
    using engine::LabelTTF::init;
    void updateText();
    void finish();

    long m_time = 0;
    double m_accumulated = 0.0;
    float m_interval = kDefaultInterval;
    engine::ScriptHandler m_endHandler;
    engine::ScriptHandler m_stepHandler;
    int m_showType = 0;
};
