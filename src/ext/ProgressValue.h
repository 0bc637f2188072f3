#pragma once

// The value model shared by ExtProgressBar and ExtProgressTime: an integer current value
// between 0 and a maximum, set at once or animated towards a target by steps of at least
// one unit a tick, at a speed that is a fraction of the maximum per second.
class ProgressValue {
public:
    enum class Change {
        Shown, // set at once: refresh, no event
        Arrived, // animated to the value it already had: end event at once
        Animating, // the tick runs until the target is reached
    };

    // A negative maximum is taken as 0; current = max (the widget shows full).
    void setMax(int max);
    // Clamps value to 0..max and keeps speed for the animation.
    Change set(int value, bool animate, float speed);
    // One animation step of dt seconds; true when the target is reached (current = target).
    bool tick(float dt);

    int max() const { return m_max; }
    int current() const { return m_current; }
    int target() const { return m_target; }
    float speed() const { return m_speed; }
    float lastStep() const { return m_step; }
    // current / max, 0 for an empty range.
    float fraction() const;
    void clampCurrent();

private:
    float m_direction = 1.f;
    int m_max = 100;
    int m_current = 0;
    int m_target = 0;
    float m_speed = 0.2f;
    float m_step = 0.f;
};
