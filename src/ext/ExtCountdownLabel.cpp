/*
 * Counts down on frame time: update gathers dt until an interval is full, takes it off m_time,
 * then calls the step handler or finish. After init the text stays 00:00:00 until a step or
 * setTime refreshes it.
 */
#include "ext/ExtCountdownLabel.h"

#include "engine/base/Log.h"

#include <cmath>
#include <cstdio>

using namespace engine;

ExtCountdownLabel* ExtCountdownLabel::create(int time, float interval)
{
    auto* label = new ExtCountdownLabel();
    if (!label->init(time, interval)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool ExtCountdownLabel::init(long time, float interval)
{
    if (!initWithString("00:00:00", "Arial-BoldMT", 12.f))
        return false;
    m_time = time > 0 ? time : 0;
    m_accumulated = 0.0;
    // Negated so that NaN, which fails every comparison, is caught too.
    if (!(interval > 0.f) || !std::isfinite(interval)) {
        log("ExtCountdownLabel: interval %f is not positive, counting in steps of %g s",
            static_cast<double>(interval), static_cast<double>(kDefaultInterval));
        interval = kDefaultInterval;
    }
    m_interval = interval;
    scheduleUpdate();
    return true;
}

void ExtCountdownLabel::update(float dt)
{
    m_accumulated += static_cast<double>(dt);
    if (m_accumulated >= static_cast<double>(m_interval)) {
        // The remainder carries over, so late frames do not slow the count: 1.02 s at interval 1
        // leaves 0.02.
        m_accumulated -= static_cast<double>(m_interval);
        // Time 10 less interval 1.5 is 8.5, stored as 8.
        m_time = static_cast<long>(std::trunc(static_cast<double>(m_time) - static_cast<double>(m_interval)));
        if (m_time > 0) {
            updateText();
            // Keeps the label alive if the handler releases it.
            RetainGuard keep(this);
            m_stepHandler.call(scriptObject(this, "ExtCountdownLabel"), m_interval);
        } else {
            finish();
        }
    } else if (m_accumulated >= static_cast<double>(m_time)) {
        // Less than an interval was left: time 2 with interval 5 ends after 2 s.
        finish();
    }
}

void ExtCountdownLabel::finish()
{
    m_time = 0;
    updateText();
    // Stops before the handler runs, so a setTime called from it keeps its new schedule.
    unscheduleAllSelectors();
    RetainGuard keep(this);
    m_endHandler.call(scriptObject(this, "ExtCountdownLabel"), "end");
}

void ExtCountdownLabel::setTime(long t)
{
    unscheduleUpdate();
    m_time = t > 0 ? t : 0;
    m_accumulated = 0.0;
    scheduleUpdate();
    updateText();
}

void ExtCountdownLabel::updateText()
{
    const std::string text = formatTime(m_time, m_showType);
    if (text != getString())
        setString(text);
}

std::string ExtCountdownLabel::formatTime(long t, int showType)
{
    char text[96];
    if (showType == 1) {
        // The largest nonzero unit picks the format: 90061 s gives 01天01小时01分01秒.
        if (t >= 86400)
            std::snprintf(text, sizeof text, "%02ld天%02ld小时%02ld分%02ld秒", t / 86400, (t % 86400) / 3600,
                (t % 3600) / 60, t % 60);
        else if (t >= 3600)
            std::snprintf(text, sizeof text, "%02ld小时%02ld分%02ld秒", t / 3600, (t % 3600) / 60, t % 60);
        else if (t >= 60)
            std::snprintf(text, sizeof text, "%02ld分%02ld秒", (t % 3600) / 60, t % 60);
        else
            std::snprintf(text, sizeof text, "%02ld秒", t % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", t / 3600, (t % 3600) / 60, t % 60);
    }
    return text;
}
