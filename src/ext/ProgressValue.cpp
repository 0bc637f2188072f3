#include "ext/ProgressValue.h"

#include <algorithm>
#include <cmath>

void ProgressValue::setMax(int max)
{
    m_max = std::max(max, 0);
    m_current = m_max;
}

ProgressValue::Change ProgressValue::set(int value, bool animate, float speed)
{
    m_speed = speed;
    value = std::clamp(value, 0, m_max);
    if (!animate) {
        m_current = m_target = value;
        return Change::Shown;
    }
    if (value == m_current) {
        m_target = value;
        return Change::Arrived;
    }
    m_target = value;
    m_direction = value - m_current < 1 ? -1.f : 1.f;
    return Change::Animating;
}

bool ProgressValue::tick(float dt)
{
    const bool rising = m_direction > 0.f;
    float step = static_cast<float>(m_max) * dt * m_speed * m_direction;
    // At least one unit a tick, so that a slow, zero, negative or NaN speed still arrives.
    if (std::isnan(step))
        step = m_direction;
    if (rising && step < 1.f)
        step = 1.f;
    if (!rising && step > -1.f)
        step = -1.f;
    m_step = step;
    // In double, so that a huge step cannot overflow the int it is truncated to.
    const double next = std::trunc(static_cast<double>(m_current) + static_cast<double>(step));
    if (rising ? next < m_target : next > m_target) {
        m_current = static_cast<int>(next);
        return false;
    }
    m_current = m_target;
    return true;
}

float ProgressValue::fraction() const
{
    return m_max > 0 ? static_cast<float>(m_current) / static_cast<float>(m_max) : 0.f;
}

void ProgressValue::clampCurrent()
{
    m_current = std::clamp(m_current, 0, m_max);
}
